// What the join relies on of the Foundation loop (GNUstep's NSRunLoop), checked on its own so
// that a GNUstep that changes any of it fails here, by name, and not only in the join's
// situations: a watcher of a descriptor is asked before each wait whether the loop may
// block, with the mode it runs already current; a descriptor that becomes readable is
// delivered as an event for that mode, and the pass (runMode:beforeDate:,
// acceptInputForMode:beforeDate:) returns after it; and scheduling a timer or a delayed
// perform asks +currentRunLoop for the thread's loop; every pass, whichever way the loop
// is run, is one -acceptInputForMode:beforeDate:; and a run asks -limitDateForMode: before
// its pass (it makes none in a mode it knows no input of).
#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <objc/runtime.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

@interface ContractWatcher : NSObject <RunLoopEvents> {
@public
    int descriptor;
    std::vector<std::string>* log;
}
@end

@implementation ContractWatcher
- (BOOL)runLoopShouldBlock:(BOOL*)trigger {
    log->push_back(std::string("ask:") + [[[NSRunLoop currentRunLoop] currentMode] UTF8String]);
    *trigger = NO;
    return YES;
}
- (void)receivedEvent:(void*)data
                 type:(RunLoopEventType)type
                extra:(void*)extra
              forMode:(NSString*)mode {
    uint64_t drained = 0;
    (void)read(descriptor, &drained, sizeof drained);
    log->push_back(std::string("event:") + [mode UTF8String]);
}
@end

@interface AskCounter : NSObject
@end
@implementation AskCounter
- (void)tick:(id)unused {
}
@end

namespace {

int gPasses = 0;
IMP gPass = nullptr;
int gLimitsAsked = 0;
int gLimitsAskedBeforeThePass = -1;
void countingAcceptInput(id self, SEL selector, NSString* mode, NSDate* limit) {
    if (gPasses++ == 0)
        gLimitsAskedBeforeThePass = gLimitsAsked;
    reinterpret_cast<void (*)(id, SEL, NSString*, NSDate*)>(gPass)(self, selector, mode, limit);
}

int gAsked = 0;
IMP gAsk = nullptr;
id countingCurrentRunLoop(id self, SEL selector) {
    ++gAsked;
    return reinterpret_cast<id (*)(id, SEL)>(gAsk)(self, selector);
}

IMP gLimit = nullptr;
id countingLimitDate(id self, SEL selector, NSString* mode) {
    ++gLimitsAsked;
    return reinterpret_cast<id (*)(id, SEL, NSString*)>(gLimit)(self, selector, mode);
}

} // namespace

TEST(FoundationLoopContract, AWatcherIsAskedBeforeEachWaitAndGetsItsEvents) {
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    std::vector<std::string> log;
    ContractWatcher* watcher = [ContractWatcher new];
    watcher->descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    watcher->log = &log;
    NSRunLoop* loop = [NSRunLoop currentRunLoop];
    NSString* mode = @"ContractMode";
    [loop addEvent:reinterpret_cast<void*>(static_cast<intptr_t>(watcher->descriptor))
              type:ET_RDESC
           watcher:watcher
           forMode:mode];

    // A readable descriptor: the pass asks, blocks, and is woken by it.
    log.clear();
    const uint64_t one = 1;
    ASSERT_EQ(write(watcher->descriptor, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    NSDate* start = [NSDate date];
    EXPECT_TRUE([loop runMode:mode beforeDate:[NSDate dateWithTimeIntervalSinceNow:5]]);
    EXPECT_LT(-[start timeIntervalSinceNow], 1.0) << "the pass returned after the event";
    EXPECT_EQ(log, (std::vector<std::string>{"ask:ContractMode", "event:ContractMode"}));

    // acceptInputForMode:beforeDate: makes the same pass.
    log.clear();
    ASSERT_EQ(write(watcher->descriptor, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    [loop acceptInputForMode:mode beforeDate:[NSDate dateWithTimeIntervalSinceNow:5]];
    EXPECT_EQ(log, (std::vector<std::string>{"ask:ContractMode", "event:ContractMode"}));

    [loop removeEvent:reinterpret_cast<void*>(static_cast<intptr_t>(watcher->descriptor))
                 type:ET_RDESC
              forMode:mode
                  all:YES];
    close(watcher->descriptor);
    [watcher release];
    [pool drain];
}

TEST(FoundationLoopContract, TimersAndDelayedPerformsAskForTheThreadsLoop) {
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    Method method = class_getClassMethod([NSRunLoop class], @selector(currentRunLoop));
    ASSERT_NE(method, nullptr);
    gAsk = method_setImplementation(method, reinterpret_cast<IMP>(countingCurrentRunLoop));
    AskCounter* target = [[AskCounter new] autorelease];

    gAsked = 0;
    NSTimer* timer = [NSTimer scheduledTimerWithTimeInterval:60
                                                      target:target
                                                    selector:@selector(tick:)
                                                    userInfo:nil
                                                     repeats:NO];
    EXPECT_GE(gAsked, 1) << "scheduling a timer";
    [timer invalidate];

    gAsked = 0;
    [target performSelector:@selector(tick:) withObject:nil afterDelay:60];
    EXPECT_GE(gAsked, 1) << "a delayed perform";
    [NSObject cancelPreviousPerformRequestsWithTarget:target];

    method_setImplementation(method, gAsk);
    [pool drain];
}

TEST(FoundationLoopContract, EveryWayOfRunningItPassesThroughAcceptInput) {
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    Method method = class_getInstanceMethod([NSRunLoop class], @selector(acceptInputForMode:
                                                                                 beforeDate:));
    ASSERT_NE(method, nullptr);
    gPass = method_setImplementation(method, reinterpret_cast<IMP>(countingAcceptInput));
    NSRunLoop* loop = [NSRunLoop currentRunLoop];
    AskCounter* target = [[AskCounter new] autorelease];
    NSTimer* timer = [NSTimer scheduledTimerWithTimeInterval:0.01
                                                      target:target
                                                    selector:@selector(tick:)
                                                    userInfo:nil
                                                     repeats:YES];
    gPasses = 0;
    [loop runMode:NSDefaultRunLoopMode beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.05]];
    EXPECT_EQ(gPasses, 1) << "runMode:beforeDate:";
    gPasses = 0;
    [loop runUntilDate:[NSDate dateWithTimeIntervalSinceNow:0.05]];
    EXPECT_GE(gPasses, 1) << "runUntilDate:";
    [timer invalidate];
    method_setImplementation(method, gPass);
    [pool drain];
}

TEST(FoundationLoopContract, ARunAsksForTheModesLimitBeforeItsPass) {
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    Method limit = class_getInstanceMethod([NSRunLoop class], @selector(limitDateForMode:));
    Method pass = class_getInstanceMethod([NSRunLoop class], @selector(acceptInputForMode:
                                                                               beforeDate:));
    ASSERT_NE(limit, nullptr);
    ASSERT_NE(pass, nullptr);
    gLimit = method_setImplementation(limit, reinterpret_cast<IMP>(countingLimitDate));
    gPass = method_setImplementation(pass, reinterpret_cast<IMP>(countingAcceptInput));
    gLimitsAsked = 0;
    gPasses = 0;
    gLimitsAskedBeforeThePass = -1;
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode
                             beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.01]];
    EXPECT_EQ(gPasses, 1);
    EXPECT_GE(gLimitsAskedBeforeThePass, 1);
    method_setImplementation(limit, gLimit);
    method_setImplementation(pass, gPass);
    [pool drain];
}
