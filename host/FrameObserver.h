// Frame changes of views, as Cocoa code sees them (NSViewFrameDidChangeNotification).
#pragma once

#include "Report.h"

#include <functional>

class FrameObserver {
public:
    using Handler = std::function<void(const void* view, const Box& frame)>;

    /// Calls `handler` for every frame change of `view`, or of every view when `view` is
    /// null, until the observer goes.
    FrameObserver(const void* view, Handler handler);
    ~FrameObserver();
    FrameObserver(const FrameObserver&) = delete;
    FrameObserver& operator=(const FrameObserver&) = delete;

    /// From the notification centre, through the Objective-C watcher.
    void frameChanged(const void* view, const Box& frame) const { handler(view, frame); }

private:
    Handler handler;
    /// The notification centre's observer, an Objective-C object.
    void* notificationObserver;
};
