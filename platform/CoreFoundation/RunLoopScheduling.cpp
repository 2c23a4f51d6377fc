// Which timers a loop has in which modes: adding, removing, and the common modes.
#include "CFStringInternal.h"
#include "ClockInternal.h"
#include "RunLoopInternal.h"

#include <algorithm>
#include <new>

namespace auwrap::cf {

namespace {

RunLoopMode* findOrMakeMode(__CFRunLoop* loop, CFStringRef name) {
    if (RunLoopMode* mode = findMode(loop, name))
        return mode;
    loop->modes.push_back(std::make_unique<RunLoopMode>(name));
    return loop->modes.back().get();
}

bool isCommonModes(CFStringRef mode) {
    // Most callers pass one of the two constants: spare them the comparison of contents.
    if (mode == kCFRunLoopCommonModes)
        return true;
    return mode != kCFRunLoopDefaultMode && CFEqual(mode, kCFRunLoopCommonModes);
}

TimerQueueEntry entryFor(__CFRunLoopTimer* timer, TimerSlot& slot) {
    return {timer->queuedDue, timer->seq, timer, &slot};
}

void enqueue(__CFRunLoopTimer* timer, TimerSlot& slot) {
    slot.mode->queue.push(entryFor(timer, slot));
}

/// The timer joins `loop`, which takes a reference on it. Scheduled for the first time, its
/// fire date moves onto the scheduling clock.
void attach(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    CFRetain(timer);
    timer->loop = loop;
    if (timer->onSchedulingClock) {
        joinLoop(timer, clock::now());
    } else {
        int64_t now = 0;
        const int64_t due = clock::fromAbsolute(timer->fireDate, now);
        planTimer(timer, due, now);
    }
}

/// A timer in no mode leaves its loop, which drops its reference (perhaps the last one).
void detachIfUnscheduled(__CFRunLoopTimer* timer) {
    if (timer->loop == nullptr || !timer->slots.empty() || timer->commonIndex != kNotCommon)
        return;
    timer->loop = nullptr;
    CFRelease(timer);
}

void addToMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    if (timer->slots.find(mode) != nullptr)
        return;
    TimerSlot& slot = timer->slots.add(mode);
    if (timer->firing) {
        ++mode->parkedTimers;
        return;
    }
    try {
        enqueue(timer, slot);
    } catch (...) {
        timer->slots.remove(slot);
        throw;
    }
}

void removeFromMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    TimerSlot* slot = timer->slots.find(mode);
    if (slot == nullptr)
        return;
    if (slot->queueIndex == kParked)
        --mode->parkedTimers;
    else
        mode->queue.erase(slot->queueIndex);
    timer->slots.remove(*slot);
}

void addToCommonModes(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->commonIndex != kNotCommon)
        return;
    loop->commonTimers.push_back(timer);
    timer->commonIndex = loop->commonTimers.size() - 1;
    for (const auto& mode : loop->modes)
        if (mode->common)
            addToMode(timer, mode.get());
}

void removeFromCommonModes(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->commonIndex == kNotCommon)
        return;
    __CFRunLoopTimer* moved = loop->commonTimers.back();
    loop->commonTimers[timer->commonIndex] = moved;
    moved->commonIndex = timer->commonIndex;
    loop->commonTimers.pop_back();
    timer->commonIndex = kNotCommon;
    for (const auto& mode : loop->modes)
        if (mode->common)
            removeFromMode(timer, mode.get());
}

} // namespace

RunLoopMode::RunLoopMode(CFStringRef modeName)
    : name(static_cast<CFStringRef>(CFRetain(modeName))) {}

RunLoopMode::~RunLoopMode() {
    CFRelease(name);
}

RunLoopMode* findMode(__CFRunLoop* loop, CFStringRef name) {
    // Callers mostly pass the very string the mode was made with: try identity first.
    for (const auto& mode : loop->modes)
        if (mode->name == name)
            return mode.get();
    const std::string_view wanted = utf8Of(name);
    for (const auto& mode : loop->modes)
        if (utf8Of(mode->name) == wanted)
            return mode.get();
    return nullptr;
}

void joinLoop(__CFRunLoopTimer* timer, int64_t now) {
    timer->queuedDue = std::max(timer->nextDue, now);
    timer->seq = timer->loop->nextSeq++;
}

void planTimer(__CFRunLoopTimer* timer, int64_t due, int64_t now) {
    timer->onSchedulingClock = true;
    timer->anchor = due;
    timer->nextDue = due;
    joinLoop(timer, now);
}

void parkTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([](TimerSlot& slot) {
        slot.mode->queue.erase(slot.queueIndex);
        slot.queueIndex = kParked;
        ++slot.mode->parkedTimers;
    });
}

void unparkTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        --slot.mode->parkedTimers;
        enqueue(timer, slot);
    });
}

void requeueTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        slot.mode->queue.replace(slot.queueIndex, entryFor(timer, slot));
    });
}

void unscheduleTimer(__CFRunLoopTimer* timer) {
    if (timer->loop == nullptr)
        return;
    removeFromCommonModes(timer->loop, timer);
    while (!timer->slots.empty())
        removeFromMode(timer, timer->slots.any().mode);
    detachIfUnscheduled(timer);
}

void unscheduleEverything(__CFRunLoop* loop) {
    while (!loop->commonTimers.empty())
        unscheduleTimer(loop->commonTimers.back());
    for (const auto& mode : loop->modes)
        while (!mode->queue.empty())
            unscheduleTimer(mode->queue.top().timer);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!isCallingThreadLoop(loop) || !isTimer(timer) || !isString(mode) || !timer->valid)
        return;
    // A timer belongs to one loop at a time.
    if (timer->loop != nullptr && timer->loop != loop)
        return;
    if (timer->loop == nullptr)
        attach(loop, timer);
    try {
        if (isCommonModes(mode))
            addToCommonModes(loop, timer);
        else
            addToMode(timer, findOrMakeMode(loop, mode));
    } catch (const std::bad_alloc&) {
        // Out of memory: the add did not happen (or only in some common modes).
        detachIfUnscheduled(timer);
    }
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!isCallingThreadLoop(loop) || !isTimer(timer) || !isString(mode) || timer->loop != loop)
        return;
    if (isCommonModes(mode)) {
        removeFromCommonModes(loop, timer);
    } else if (RunLoopMode* found = findMode(loop, mode)) {
        removeFromMode(timer, found);
    }
    detachIfUnscheduled(timer);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!isCallingThreadLoop(loop) || !isTimer(timer) || !isString(mode) || timer->loop != loop)
        return false;
    if (isCommonModes(mode))
        return timer->commonIndex != kNotCommon;
    const RunLoopMode* found = findMode(loop, mode);
    return found != nullptr && timer->slots.find(found) != nullptr;
}

CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (!isCallingThreadLoop(loop) || !isString(mode))
        return 0;
    const RunLoopMode* found = findMode(loop, mode);
    if (found == nullptr || found->queue.empty())
        return 0;
    return clock::toAbsolute(found->queue.top().due);
}

void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (!isCallingThreadLoop(loop) || !isString(mode) || isCommonModes(mode))
        return;
    try {
        RunLoopMode* found = findOrMakeMode(loop, mode);
        if (found->common)
            return;
        found->common = true;
        for (__CFRunLoopTimer* timer : loop->commonTimers)
            addToMode(timer, found);
    } catch (const std::bad_alloc&) {
        // Out of memory: the mode is common, but some common timers may be missing from it.
    }
}
