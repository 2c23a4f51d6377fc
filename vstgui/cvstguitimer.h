// A periodic timer on the current thread's run loop that sends kMsgTimer to one target.
//
// A binary contract: the bundle exports the constructor, destructor, start, stop,
// setFireTime, timerCallback and kMsgTimer, so code outside it makes, sizes and calls these
// timers itself. The virtual functions keep their order (those of CBaseObject, then start,
// stop, setFireTime) and the members theirs (fireTime, target, runLoopTimer).
#pragma once

#include "cbaseobject.h"
#include <CoreFoundation/CoreFoundation.h>

#define VSTGUI_EXPORT __attribute__((visibility("default")))

namespace VSTGUI {

class CVSTGUITimer : public CBaseObject {
public:
    /// Does not start. `target` is neither owned nor remembered and may be null.
    VSTGUI_EXPORT CVSTGUITimer(CBaseObject* target, int32_t fireTime);
    /// Takes the timer off its run loop first.
    VSTGUI_EXPORT ~CVSTGUITimer() override;

    /// Schedules the timer on the current run loop in the common modes. True while
    /// running, also when it was running already; false when no timer could be made or
    /// the fire time is not positive.
    VSTGUI_EXPORT virtual bool start();
    /// False when it was not running.
    VSTGUI_EXPORT virtual bool stop();
    /// Changes the period in milliseconds; a running timer restarts with it. False when
    /// the value is unchanged, or when the restart failed.
    VSTGUI_EXPORT virtual bool setFireTime(int32_t newFireTime);

    int32_t getFireTime() const { return fireTime; }
    /// The platform timer while running, null while stopped.
    CFRunLoopTimerRef getPlatformTimer() const {
        return static_cast<CFRunLoopTimerRef>(runLoopTimer);
    }

    /// The platform callout; `info` is the CVSTGUITimer.
    VSTGUI_EXPORT static void timerCallback(CFRunLoopTimerRef timer, void* info);

    /// Points at "timer fired". Receivers compare message pointers with it.
    VSTGUI_EXPORT static const char* kMsgTimer;

protected:
    int32_t fireTime;
    CBaseObject* target;
    void* runLoopTimer;
};

} // namespace VSTGUI
