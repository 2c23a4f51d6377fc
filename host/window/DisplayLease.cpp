#include "DisplayLease.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {

// Asked before the back end starts: GNUstep's back end, failing to connect, raises and
// leaves its half-made server object behind.
bool reachable(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XCloseDisplay(connection);
    return true;
}

} // namespace

bool DisplayLease::acquire(bool privateAllowed, std::string& error) {
    const char* given = std::getenv("DISPLAY");
    if (given != nullptr && *given != '\0') {
        const std::string display = given;
        if (reachable(display))
            return true;
        error = "no display: cannot connect to the X server of DISPLAY " + display;
        return false;
    }
    if (!privateAllowed) {
        error = "no display: --window shows the views on your display, and DISPLAY is not set";
        return false;
    }
    const std::string display = privateServer.start(error);
    if (display.empty())
        return false;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}
