// Which timers a loop has in which modes: adding, removing, and the common modes.
#include "CFStringInternal.h"
#include "ClockInternal.h"
#include "RunLoopInternal.h"

#include <algorithm>
#include <new>

namespace auwrap::cf {

namespace {

RunLoopMode* FindOrMakeMode(__CFRunLoop* loop, CFStringRef name) {
    if (RunLoopMode* mode = FindMode(loop, name))
        return mode;
    loop->modes.push_back(std::make_unique<RunLoopMode>(name));
    return loop->modes.back().get();
}

bool IsCommonModes(CFStringRef mode) {
    // Most callers pass one of the two constants: spare them the comparison of contents.
    if (mode == kCFRunLoopCommonModes)
        return true;
    return mode != kCFRunLoopDefaultMode && CFEqual(mode, kCFRunLoopCommonModes);
}

TimerQueueEntry EntryFor(__CFRunLoopTimer* timer, TimerSlot& slot) {
    return {timer->queuedDue, timer->seq, timer, &slot};
}

void Enqueue(__CFRunLoopTimer* timer, TimerSlot& slot) {
    slot.mode->queue.push(EntryFor(timer, slot));
}

/// The timer joins `loop`, which takes a reference on it. Scheduled for the first time, its
/// fire date moves onto the scheduling clock.
void Attach(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    CFRetain(timer);
    timer->loop = loop;
    if (timer->onSchedulingClock) {
        JoinLoop(timer, clock::Now());
    } else {
        int64_t now = 0;
        const int64_t due = clock::FromAbsolute(timer->fireDate, now);
        PlanTimer(timer, due, now);
    }
}

/// A timer in no mode leaves its loop, which drops its reference (perhaps the last one).
void DetachIfUnscheduled(__CFRunLoopTimer* timer) {
    if (timer->loop == nullptr || !timer->slots.empty() || timer->commonIndex != kNotCommon)
        return;
    timer->loop = nullptr;
    CFRelease(timer);
}

void AddToMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    if (timer->slots.find(mode) != nullptr)
        return;
    TimerSlot& slot = timer->slots.add(mode);
    if (timer->firing) {
        ++mode->parkedTimers;
        return;
    }
    try {
        Enqueue(timer, slot);
    } catch (...) {
        timer->slots.remove(slot);
        throw;
    }
}

void RemoveFromMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    TimerSlot* slot = timer->slots.find(mode);
    if (slot == nullptr)
        return;
    if (slot->queueIndex == kParked)
        --mode->parkedTimers;
    else
        mode->queue.erase(slot->queueIndex);
    timer->slots.remove(*slot);
}

void AddToCommonModes(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->commonIndex != kNotCommon)
        return;
    loop->commonTimers.push_back(timer);
    timer->commonIndex = loop->commonTimers.size() - 1;
    for (const auto& mode : loop->modes)
        if (mode->common)
            AddToMode(timer, mode.get());
}

void RemoveFromCommonModes(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->commonIndex == kNotCommon)
        return;
    __CFRunLoopTimer* moved = loop->commonTimers.back();
    loop->commonTimers[timer->commonIndex] = moved;
    moved->commonIndex = timer->commonIndex;
    loop->commonTimers.pop_back();
    timer->commonIndex = kNotCommon;
    for (const auto& mode : loop->modes)
        if (mode->common)
            RemoveFromMode(timer, mode.get());
}

} // namespace

RunLoopMode::RunLoopMode(CFStringRef modeName)
    : name(static_cast<CFStringRef>(CFRetain(modeName))) {}

RunLoopMode::~RunLoopMode() {
    CFRelease(name);
}

RunLoopMode* FindMode(__CFRunLoop* loop, CFStringRef name) {
    // Callers mostly pass the very string the mode was made with: try identity first.
    for (const auto& mode : loop->modes)
        if (mode->name == name)
            return mode.get();
    const std::string_view wanted = Utf8Of(name);
    for (const auto& mode : loop->modes)
        if (Utf8Of(mode->name) == wanted)
            return mode.get();
    return nullptr;
}

void JoinLoop(__CFRunLoopTimer* timer, int64_t now) {
    timer->queuedDue = std::max(timer->nextDue, now);
    timer->seq = timer->loop->nextSeq++;
}

void PlanTimer(__CFRunLoopTimer* timer, int64_t due, int64_t now) {
    timer->onSchedulingClock = true;
    timer->anchor = due;
    timer->nextDue = due;
    JoinLoop(timer, now);
}

void ParkTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([](TimerSlot& slot) {
        slot.mode->queue.erase(slot.queueIndex);
        slot.queueIndex = kParked;
        ++slot.mode->parkedTimers;
    });
}

void UnparkTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        --slot.mode->parkedTimers;
        Enqueue(timer, slot);
    });
}

void RequeueTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        slot.mode->queue.replace(slot.queueIndex, EntryFor(timer, slot));
    });
}

void UnscheduleTimer(__CFRunLoopTimer* timer) {
    if (timer->loop == nullptr)
        return;
    RemoveFromCommonModes(timer->loop, timer);
    while (!timer->slots.empty())
        RemoveFromMode(timer, timer->slots.any().mode);
    DetachIfUnscheduled(timer);
}

void UnscheduleEverything(__CFRunLoop* loop) {
    while (!loop->commonTimers.empty())
        UnscheduleTimer(loop->commonTimers.back());
    for (const auto& mode : loop->modes)
        while (!mode->queue.empty())
            UnscheduleTimer(mode->queue.top().timer);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!IsCallingThreadLoop(loop) || !IsTimer(timer) || !IsString(mode) || !timer->valid)
        return;
    // A timer belongs to one loop at a time.
    if (timer->loop != nullptr && timer->loop != loop)
        return;
    if (timer->loop == nullptr)
        Attach(loop, timer);
    try {
        if (IsCommonModes(mode))
            AddToCommonModes(loop, timer);
        else
            AddToMode(timer, FindOrMakeMode(loop, mode));
    } catch (const std::bad_alloc&) {
        // Out of memory: the add did not happen (or only in some common modes).
        DetachIfUnscheduled(timer);
    }
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!IsCallingThreadLoop(loop) || !IsTimer(timer) || !IsString(mode) || timer->loop != loop)
        return;
    if (IsCommonModes(mode)) {
        RemoveFromCommonModes(loop, timer);
    } else if (RunLoopMode* found = FindMode(loop, mode)) {
        RemoveFromMode(timer, found);
    }
    DetachIfUnscheduled(timer);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!IsCallingThreadLoop(loop) || !IsTimer(timer) || !IsString(mode) || timer->loop != loop)
        return false;
    if (IsCommonModes(mode))
        return timer->commonIndex != kNotCommon;
    const RunLoopMode* found = FindMode(loop, mode);
    return found != nullptr && timer->slots.find(found) != nullptr;
}

CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (!IsCallingThreadLoop(loop) || !IsString(mode))
        return 0;
    const RunLoopMode* found = FindMode(loop, mode);
    if (found == nullptr || found->queue.empty())
        return 0;
    return clock::ToAbsolute(found->queue.top().due);
}

void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (!IsCallingThreadLoop(loop) || !IsString(mode) || IsCommonModes(mode))
        return;
    try {
        RunLoopMode* found = FindOrMakeMode(loop, mode);
        if (found->common)
            return;
        found->common = true;
        for (__CFRunLoopTimer* timer : loop->commonTimers)
            AddToMode(timer, found);
    } catch (const std::bad_alloc&) {
        // Out of memory: the mode is common, but some common timers may be missing from it.
    }
}
