// The X display a window of the host goes on: the user's, named by DISPLAY, or where there
// is none and nobody is to look, a private virtual one for the length of the run.
#pragma once

#include "PrivateXServer.h"

#include <string>

class DisplayLease {
public:
    /// Takes the display in DISPLAY. Without one, starts a private server when
    /// `privateAllowed` and points DISPLAY at it. On failure `error` says what is missing.
    bool acquire(bool privateAllowed, std::string& error);

private:
    // Stopped when the lease goes: after the window, which the host closes first.
    PrivateXServer privateServer;
};
