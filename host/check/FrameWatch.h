// The frame changes of one view, as Cocoa code sees them (NSViewFrameDidChangeNotification).
#pragma once

#import <Cocoa/Cocoa.h>

#include <stdint.h>

class FrameWatch {
public:
    explicit FrameWatch(NSView* view);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    uint64_t changes() const { return changeCount; }

    void frameChanged() { ++changeCount; }

private:
    uint64_t changeCount = 0;
    id observer;
};
