#include "FakePointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

FakePointer::~FakePointer() {
    if (display != nullptr)
        XCloseDisplay(display);
}

bool FakePointer::connect(const std::string& name, std::string& error) {
    display = XOpenDisplay(name.c_str());
    if (display == nullptr) {
        error = "cannot connect to the X display " + name;
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        error = "the X display " + name + " has no XTEST extension";
        return false;
    }
    return true;
}

void FakePointer::moveTo(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void FakePointer::press() {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
}

void FakePointer::release() {
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}
