// A real window for the host's views, on an X display through GNUstep's GUI back end, for a
// person to look at or for a screenshot. Only a run that asks for one starts the back end;
// every other run stays headless.
//
// While the window is up the host runs AppKit's own event loop (-[NSApplication run]), as an
// application does: the views' CoreFoundation timers fire in it, since the two run loops of
// a thread are one, and X events are handled as they arrive.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include <string>
#include <vector>

@class NSView;
@class NSWindow;
@class NSObject;

class ViewWindow {
public:
    ViewWindow() = default;
    /// Closes the window.
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    /// Starts the back end on the display in DISPLAY and makes a window titled `title`, not
    /// yet shown: before the views are made, so that their idle timers start with the run.
    /// `decorated`: leave the frame to the display's window manager; false where there is
    /// none to ask (a private display). May raise when the back end cannot reach the display.
    void open(const std::string& title, bool decorated);
    /// Shows `contentView` as the window's content, the window sized to `shownView` (one of
    /// its subviews) and following its size from here on.
    void show(NSView* contentView, NSView* shownView);

    /// Runs AppKit's event loop for `seconds` (on the run's clock, manual or real).
    void runFor(CFTimeInterval seconds);

    /// Draws the shown view as it stands into a PNG the size of its frame.
    bool capturePng(std::vector<uint8_t>& png, std::string& error);

    /// Takes the content view out of the window and closes it.
    void close();

private:
    NSWindow* window = nullptr;
    NSView* content = nullptr;
    NSView* shown = nullptr;
    /// Keeps the window at the shown view's size.
    NSObject* follower = nullptr;
};
