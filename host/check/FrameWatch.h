// Every frame change of one view, as Cocoa code sees it (NSViewFrameDidChangeNotification),
// with the frame it changed from.
#pragma once

#import <Cocoa/Cocoa.h>

#include <stdint.h>

class FrameWatch {
  public:
    explicit FrameWatch(NSView *view);
    ~FrameWatch();
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

    uint64_t changes() const { return changeCount; }
    /// Notifications that left the frame as it was: a refit that changed nothing, which
    /// still makes the host lay its window out again.
    uint64_t needlessChanges() const { return needlessCount; }

    void frameChanged();

  private:
    NSView *watched; // not retained: the watch ends before the view goes
    NSRect last;
    uint64_t changeCount = 0;
    uint64_t needlessCount = 0;
    id observer;
};
