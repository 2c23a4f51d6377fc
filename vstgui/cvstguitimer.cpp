#include "cvstguitimer.h"

namespace VSTGUI {

const char* CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* timerTarget, int32_t timerFireTime)
    : fireTime(timerFireTime), target(timerTarget), runLoopTimer(nullptr) {}

CVSTGUITimer::~CVSTGUITimer() {
    CVSTGUITimer::stop();
}

namespace {

// Owns a new platform timer until the run loop has it: adding may run out of memory, and
// the failure passes out of start() without a timer left half made.
struct UnscheduledTimer {
    CFRunLoopTimerRef timer;
    ~UnscheduledTimer() {
        if (timer != nullptr)
            CFRelease(timer);
    }
    CFRunLoopTimerRef scheduled() {
        CFRunLoopTimerRef done = timer;
        timer = nullptr;
        return done;
    }
};

} // namespace

bool CVSTGUITimer::start() {
    if (runLoopTimer == nullptr) {
        // A period of zero or less would keep the run loop firing without pause.
        if (fireTime <= 0)
            return false;
        // Milliseconds become seconds in single precision, so that a period is the same
        // value wherever a timer of this interface is made: 65 ms is 0.0650000050663948 s.
        const CFTimeInterval period = static_cast<float>(fireTime) * 0.001f;
        CFRunLoopTimerContext context = {0, this, nullptr, nullptr, nullptr};
        UnscheduledTimer made{CFRunLoopTimerCreate(kCFAllocatorDefault,
                                                   CFAbsoluteTimeGetCurrent() + period, period, 0,
                                                   0, timerCallback, &context)};
        if (made.timer == nullptr)
            return false;
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), made.timer, kCFRunLoopCommonModes);
        runLoopTimer = made.scheduled();
    }
    return true;
}

bool CVSTGUITimer::stop() {
    if (runLoopTimer == nullptr)
        return false;
    CFRunLoopTimerRef platformTimer = getPlatformTimer();
    CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), platformTimer, kCFRunLoopCommonModes);
    CFRunLoopTimerInvalidate(platformTimer);
    CFRelease(platformTimer);
    runLoopTimer = nullptr;
    return true;
}

bool CVSTGUITimer::setFireTime(int32_t newFireTime) {
    if (newFireTime == fireTime)
        return false;
    const bool wasRunning = stop();
    fireTime = newFireTime;
    if (wasRunning)
        return start();
    return true;
}

void CVSTGUITimer::timerCallback(CFRunLoopTimerRef, void* info) {
    CVSTGUITimer* timer = static_cast<CVSTGUITimer*>(info);
    if (timer->target != nullptr)
        timer->target->notify(timer, kMsgTimer);
}

} // namespace VSTGUI
