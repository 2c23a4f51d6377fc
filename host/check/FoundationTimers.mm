#import "FoundationTimers.h"

#import <Foundation/Foundation.h>

#include <map>
#include <objc/runtime.h>

namespace {

/// Every NSTimer made since the watch began and not yet ended; the checker's thread only.
std::map<const void*, FoundationTimer>& timers() {
    static std::map<const void*, FoundationTimer> made;
    return made;
}

IMP gInit = nullptr;
IMP gAddTimer = nullptr;
IMP gFire = nullptr;
IMP gInvalidate = nullptr;
IMP gDealloc = nullptr;

using InitMethod = id (*)(id, SEL, NSDate*, NSTimeInterval, id, SEL, id, BOOL);

id watchedInit(id self, SEL selector, NSDate* date, NSTimeInterval interval, id target, SEL action,
               id info, BOOL repeats) {
    id timer = reinterpret_cast<InitMethod>(gInit)(self, selector, date, interval, target, action,
                                                   info, repeats);
    if (timer != nil) {
        IMP method = target != nil ? class_getMethodImplementation(object_getClass(target), action)
                                   : nullptr;
        timers()[timer] = FoundationTimer{
            timer, reinterpret_cast<const void*>(method), repeats ? interval : 0, 0, false, {}};
    }
    return timer;
}

void watchedAddTimer(id self, SEL selector, NSTimer* timer, NSString* mode) {
    const auto found = timers().find(timer);
    if (found != timers().end() && mode != nil) {
        if ([mode isEqualToString:NSRunLoopCommonModes])
            found->second.inCommonModes = true;
        else
            found->second.modes.emplace_back([mode UTF8String]);
    }
    reinterpret_cast<void (*)(id, SEL, NSTimer*, NSString*)>(gAddTimer)(self, selector, timer,
                                                                        mode);
}

void watchedFire(id self, SEL selector) {
    const auto found = timers().find(self);
    if (found != timers().end())
        ++found->second.firings;
    reinterpret_cast<void (*)(id, SEL)>(gFire)(self, selector);
}

void watchedInvalidate(id self, SEL selector) {
    timers().erase(self);
    reinterpret_cast<void (*)(id, SEL)>(gInvalidate)(self, selector);
}

void watchedDealloc(id self, SEL selector) {
    timers().erase(self);
    reinterpret_cast<void (*)(id, SEL)>(gDealloc)(self, selector);
}

IMP putBefore(Class cls, SEL selector, IMP replacement) {
    Method method = class_getInstanceMethod(cls, selector);
    return method != nullptr ? method_setImplementation(method, replacement) : nullptr;
}

} // namespace

void watchFoundationTimers() {
    if (gInit != nullptr)
        return;
    Class timerClass = [NSTimer class];
    gInit = putBefore(timerClass,
                      @selector(initWithFireDate:interval:target:selector:userInfo:repeats:),
                      reinterpret_cast<IMP>(watchedInit));
    gFire = putBefore(timerClass, @selector(fire), reinterpret_cast<IMP>(watchedFire));
    gInvalidate =
        putBefore(timerClass, @selector(invalidate), reinterpret_cast<IMP>(watchedInvalidate));
    gDealloc = putBefore(timerClass, @selector(dealloc), reinterpret_cast<IMP>(watchedDealloc));
    gAddTimer = putBefore([NSRunLoop class], @selector(addTimer:forMode:),
                          reinterpret_cast<IMP>(watchedAddTimer));
}

std::vector<FoundationTimer> scheduledFoundationTimers() {
    std::vector<FoundationTimer> scheduled;
    for (const auto& [timer, seen] : timers())
        if (seen.inCommonModes || !seen.modes.empty())
            scheduled.push_back(seen);
    return scheduled;
}
