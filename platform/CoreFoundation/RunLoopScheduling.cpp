// Which timers a loop has in which modes: adding, removing, and the common modes. Callable
// from any thread; see RunLoopInternal.h for the locks.
#include "CFStringInternal.h"
#include "ClockInternal.h"
#include "RunLoopInternal.h"
#include "TimerFiringRules.h"

#include <cassert>

namespace auwrap::cf {

namespace {

/// `made` is set when the mode is new.
RunLoopMode* findOrMakeMode(__CFRunLoop* loop, CFStringRef name, bool& made) {
    if (RunLoopMode* mode = findMode(loop, name))
        return mode;
    loop->modes.push_back(std::make_unique<RunLoopMode>(name));
    made = true;
    return loop->modes.back().get();
}

/// An event loop joined to `loop` learns of a mode made on the loop's own thread, so that
/// it serves the mode when it runs it. Called with no lock held.
void tellForeignLoop(__CFRunLoop* loop, CFStringRef mode, bool made) {
    if (!made || !isCallingThreadLoop(loop) || loop->foreign.modeMade == nullptr)
        return;
    loop->foreign.modeMade(loop->foreign.info, mode);
}

bool isCommonModes(CFStringRef mode) {
    // Most callers pass one of the two constants: spare them the comparison of contents.
    if (mode == kCFRunLoopCommonModes)
        return true;
    return mode != kCFRunLoopDefaultMode && CFEqual(mode, kCFRunLoopCommonModes);
}

/// A sleeping loop wakes when a change makes the mode it runs due before it would wake;
/// any other change leaves it asleep: a wake-up costs far more than this check.
void wakeIfDueEarlier(__CFRunLoop* loop, RunLoopMode* mode) {
    if (loop->sleepingIn != mode || rules::wakePoint(mode->queue) >= loop->sleepingUntil)
        return;
    loop->sleepingIn = nullptr;
    loop->wakeup.signal();
}

/// Room in the mode's queue for one more timer and for every timer parked out of it.
void reserveQueueRoom(RunLoopMode* mode) {
    mode->queue.reserve(mode->queue.size() + mode->parkedTimers + 1);
}

void enqueue(__CFRunLoopTimer* timer, TimerSlot& slot) {
    slot.due = timer->queuedDue;
    slot.seq = timer->seq;
    slot.mode->queue.insert(slot);
    wakeIfDueEarlier(timer->loop.load(std::memory_order_relaxed), slot.mode);
}

/// The timer joins `loop`, which takes a reference on it. Scheduled for the first time, its
/// fire date moves onto the scheduling clock.
void attach(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    CFRetain(timer);
    timer->loop.store(loop, std::memory_order_relaxed);
    joinLoopTimers(loop, timer);
    if (timer->onSchedulingClock) {
        joinLoop(timer, clock::now());
    } else {
        int64_t now = 0;
        const int64_t due = clock::fromAbsolute(timer->fireDate, now);
        planTimer(timer, due, now);
    }
}

/// A timer in no mode leaves its loop, which lets go of its reference.
void detachIfUnscheduled(__CFRunLoopTimer* timer, AfterUnlock& after) {
    if (timer->loop.load(std::memory_order_relaxed) == nullptr || !timer->slots.empty() ||
        timer->commonIndex != kNotCommon)
        return;
    leaveLoopTimers(timer->loop.load(std::memory_order_relaxed), timer);
    timer->loop.store(nullptr, std::memory_order_relaxed);
    // A callout may still be running on the old loop's thread; it no longer parks the timer
    // anywhere, and when it ends it leaves the timer alone.
    timer->parked = false;
    timer->redatedWhileParked = false;
    after.releaseTimer(timer);
}

/// Adds the timer to `mode`. Its room is reserved beforehand (TimerSlots::reserve,
/// reserveQueueRoom), so this cannot fail.
void addToMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    TimerSlot& slot = timer->slots.add(mode, timer);
    if (timer->parked)
        ++mode->parkedTimers;
    else
        enqueue(timer, slot);
}

void removeFromMode(__CFRunLoopTimer* timer, TimerSlot& slot) {
    RunLoopMode* mode = slot.mode;
    if (slot.place == TimerQueueNode::Place::out) {
        assert(timer->parked && mode->parkedTimers > 0);
        --mode->parkedTimers;
    } else {
        mode->queue.remove(slot);
    }
    timer->slots.remove(slot);
}

void addToOneMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    if (timer->slots.find(mode) != nullptr)
        return;
    reserveQueueRoom(mode);
    timer->slots.reserve(1);
    addToMode(timer, mode);
}

/// In every common mode, or (out of memory) in none it was not in before.
void addToCommonModes(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->commonIndex != kNotCommon)
        return;
    size_t missing = 0;
    for (const auto& mode : loop->modes) {
        if (mode->common && timer->slots.find(mode.get()) == nullptr) {
            reserveQueueRoom(mode.get());
            ++missing;
        }
    }
    timer->slots.reserve(missing);
    loop->commonTimers.push_back(timer);
    timer->commonIndex = loop->commonTimers.size() - 1;
    for (const auto& mode : loop->modes)
        if (mode->common && timer->slots.find(mode.get()) == nullptr)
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
            if (TimerSlot* slot = timer->slots.find(mode.get()))
                removeFromMode(timer, *slot);
}

} // namespace

namespace {

/// The lines of a timer that its firing touches (see __CFRunLoopTimer), fetched ahead: with
/// many timers they are rarely still in the cache by then.
void fetchTimerForFiring(const TimerQueueNode& node) {
    const __CFRunLoopTimer* timer = static_cast<const TimerSlot&>(node).timer;
    __builtin_prefetch(timer);
    __builtin_prefetch(&timer->queuedDue);
}

} // namespace

RunLoopMode::RunLoopMode(CFStringRef modeName)
    : name(static_cast<CFStringRef>(CFRetain(modeName))), queue(&fetchTimerForFiring) {}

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
    timer->queuedDue = rules::queuedPoint(timer->nextDue, now);
    timer->seq = timer->loop.load(std::memory_order_relaxed)->nextSeq++;
}

void planTimer(__CFRunLoopTimer* timer, int64_t due, int64_t now) {
    timer->onSchedulingClock = true;
    timer->anchor = rules::gridStart(due, now);
    timer->nextDue = timer->anchor;
    joinLoop(timer, now);
}

void parkTimer(__CFRunLoopTimer* timer) {
    assert(!timer->parked);
    timer->slots.forEach([](TimerSlot& slot) {
        slot.mode->queue.remove(slot);
        ++slot.mode->parkedTimers;
    });
    timer->parked = true;
    timer->redatedWhileParked = false;
}

void unparkTimer(__CFRunLoopTimer* timer) {
    assert(timer->parked);
    timer->parked = false;
    timer->slots.forEach([timer](TimerSlot& slot) {
        assert(slot.place == TimerQueueNode::Place::out && slot.mode->parkedTimers > 0);
        --slot.mode->parkedTimers;
        enqueue(timer, slot);
    });
}

void requeueTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        slot.mode->queue.remove(slot);
        enqueue(timer, slot);
    });
}

void wakeForTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        if (slot.place != TimerQueueNode::Place::out)
            wakeIfDueEarlier(timer->loop.load(std::memory_order_relaxed), slot.mode);
    });
}

void unscheduleTimer(__CFRunLoopTimer* timer, AfterUnlock& after) {
    __CFRunLoop* loop = timer->loop.load(std::memory_order_relaxed);
    if (loop == nullptr)
        return;
    removeFromCommonModes(loop, timer);
    while (TimerSlot* slot = timer->slots.any())
        removeFromMode(timer, *slot);
    detachIfUnscheduled(timer, after);
}

void unscheduleEverything(__CFRunLoop* loop) {
    for (;;) {
        __CFRunLoopTimer* timer = nullptr;
        {
            const std::lock_guard<std::mutex> lock(loop->lock);
            if (!loop->commonTimers.empty())
                timer = loop->commonTimers.back();
            for (const auto& mode : loop->modes)
                if (timer == nullptr && !mode->queue.empty())
                    timer = static_cast<TimerSlot*>(mode->queue.earliest())->timer;
            if (timer == nullptr)
                return;
            CFRetain(timer);
        }
        {
            AfterUnlock after;
            const TimerGuard guard(timer);
            if (guard.loop() == loop)
                unscheduleTimer(timer, after);
        }
        CFRelease(timer);
    }
}

AfterUnlock::~AfterUnlock() {
    if (infoOf_ != nullptr)
        releaseContextInfo(infoOf_);
    if (timer_ != nullptr)
        CFRelease(timer_);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || !isTimer(timer) || !isString(mode))
        return;
    bool made = false;
    {
        AfterUnlock after;
        const TimerGuard guard(timer, loop);
        // A timer belongs to one loop at a time, and an invalid one to none; nor does the
        // loop of an ended thread take one.
        if ((guard.loop() != nullptr && guard.loop() != loop) || !timer->isValid() || loop->ended)
            return;
        if (guard.loop() == nullptr)
            attach(loop, timer);
        // Out of memory the add does not happen, and the caller learns it from the exception.
        try {
            if (isCommonModes(mode))
                addToCommonModes(loop, timer);
            else
                addToOneMode(timer, findOrMakeMode(loop, mode, made));
        } catch (...) {
            detachIfUnscheduled(timer, after);
            throw;
        }
    }
    tellForeignLoop(loop, mode, made);
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!isTimer(timer) || !isString(mode))
        return;
    AfterUnlock after;
    const TimerGuard guard(timer);
    if (guard.loop() == nullptr || guard.loop() != loop)
        return;
    if (isCommonModes(mode)) {
        removeFromCommonModes(loop, timer);
    } else if (RunLoopMode* found = findMode(loop, mode)) {
        if (TimerSlot* slot = timer->slots.find(found))
            removeFromMode(timer, *slot);
    }
    detachIfUnscheduled(timer, after);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!isTimer(timer) || !isString(mode))
        return false;
    const TimerGuard guard(timer);
    if (guard.loop() == nullptr || guard.loop() != loop)
        return false;
    if (isCommonModes(mode))
        return timer->commonIndex != kNotCommon;
    const RunLoopMode* found = findMode(loop, mode);
    return found != nullptr && timer->slots.find(found) != nullptr;
}

void AUWrapRunLoopVisitCommonModes(CFRunLoopRef loop, void (*visit)(CFRunLoopMode, void*),
                                   void* context) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || visit == nullptr)
        return;
    // Modes live as long as their loop: their names outlast the lock.
    std::vector<CFStringRef> common;
    {
        const std::lock_guard<std::mutex> lock(loop->lock);
        for (const auto& mode : loop->modes)
            if (mode->common)
                common.push_back(mode->name);
    }
    for (CFStringRef name : common)
        visit(name, context);
}

CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || !isString(mode))
        return 0;
    int64_t due = 0;
    {
        const std::lock_guard<std::mutex> lock(loop->lock);
        RunLoopMode* found = findMode(loop, mode);
        if (found == nullptr || found->queue.empty())
            return 0;
        due = found->queue.earliest()->due;
    }
    return clock::toAbsolute(due);
}

void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || !isString(mode) ||
        isCommonModes(mode))
        return;
    bool made = false;
    {
        const std::lock_guard<std::mutex> lock(loop->lock);
        RunLoopMode* found = findOrMakeMode(loop, mode, made);
        if (found->common)
            return;
        // Out of memory the mode stays as it was; nothing is half done.
        found->queue.reserve(found->queue.size() + found->parkedTimers + loop->commonTimers.size());
        for (__CFRunLoopTimer* timer : loop->commonTimers)
            timer->slots.reserve(1);
        found->common = true;
        for (__CFRunLoopTimer* timer : loop->commonTimers)
            if (timer->slots.find(found) == nullptr)
                addToMode(timer, found);
    }
    tellForeignLoop(loop, mode, made);
}
