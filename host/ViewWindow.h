// A real window for the host's views, on an X display through GNUstep's GUI back end, for a
// person to look at or for a screenshot. Only a run that asks for one starts the back end;
// every other run stays headless.
//
// The views run on the CoreFoundation run loop, while AppKit's window and the X events
// live on the Foundation one (NSRunLoop); the two are not joined. So while the window is up,
// a timer on the CoreFoundation loop gives the Foundation loop a turn, without waiting, and
// redraws what changed.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include <string>
#include <vector>

@class NSView;
@class NSWindow;

class ViewWindow {
  public:
    ViewWindow() = default;
    /// Closes the window.
    ~ViewWindow();
    ViewWindow(const ViewWindow &) = delete;
    ViewWindow &operator=(const ViewWindow &) = delete;

    /// Starts the back end on the display in DISPLAY and makes a window titled `title`, not
    /// yet shown: before the views are made, so that their idle timers start with the run.
    /// `decorated`: leave the frame to the display's window manager; false where there is
    /// none to ask (a private display). May raise when the back end cannot reach the display.
    void open(const std::string &title, bool decorated);
    /// Shows `contentView` as the window's content, the window sized to `shownView` (one of
    /// its subviews) and following its size from here on.
    void show(NSView *contentView, NSView *shownView);

    /// Draws the shown view as it stands into a PNG the size of its frame.
    bool capturePng(std::vector<uint8_t> &png, std::string &error);

    /// Takes the content view out of the window and closes it.
    void close();

  private:
    static void pump(CFRunLoopTimerRef timer, void *info);
    void refresh();

    NSWindow *window = nullptr;
    NSView *content = nullptr;
    NSView *shown = nullptr;
    CFRunLoopTimerRef pumpTimer = nullptr;
};
