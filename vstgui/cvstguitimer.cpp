#include "cvstguitimer.h"

namespace VSTGUI {

const char* CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* timerTarget, int32_t timerFireTime)
    : fireTime(timerFireTime), target(timerTarget), runLoopTimer(nullptr) {}

CVSTGUITimer::~CVSTGUITimer() {
    CVSTGUITimer::stop();
}

bool CVSTGUITimer::start() {
    if (runLoopTimer == nullptr) {
        // A period of zero or less would keep the run loop firing without pause.
        if (fireTime <= 0)
            return false;
        // The period is computed in single precision, as every build of this timer has
        // always done: 65 ms is 0.0650000050663948 s.
        const CFTimeInterval period = static_cast<float>(fireTime) * 0.001f;
        CFRunLoopTimerContext context = {0, this, nullptr, nullptr, nullptr};
        runLoopTimer =
            CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + period, period,
                                 0, 0, timerCallback, &context);
        if (runLoopTimer != nullptr)
            CFRunLoopAddTimer(CFRunLoopGetCurrent(), getPlatformTimer(), kCFRunLoopCommonModes);
    }
    return runLoopTimer != nullptr;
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
