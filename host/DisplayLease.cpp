#include "DisplayLease.h"

#include <cstdlib>

bool DisplayLease::acquire(bool privateAllowed, std::string& error) {
    const char* given = std::getenv("DISPLAY");
    if (given != nullptr && *given != '\0') {
        display = given;
        return true;
    }
    if (!privateAllowed) {
        error = "no display: --window shows the views on your display, and DISPLAY is not set";
        return false;
    }
    display = privateServer.start(error);
    if (display.empty())
        return false;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}
