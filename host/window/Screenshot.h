// One picture of the shown view, taken at a chosen moment of the run or at its end, and
// written to its file.
#pragma once

#include "ScreenshotFile.h"
#include "ViewWindow.h"

#include <CoreFoundation/CoreFoundation.h>

#include <string>

class Screenshot {
public:
    Screenshot(ViewWindow& window, ScreenshotFile& file) : window(window), file(file) {}
    ~Screenshot();
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    /// Takes the picture `seconds` from now on the run loop's clock (manual or real), if the
    /// run lasts that long.
    void takeAfter(CFTimeInterval seconds);
    /// Takes the picture now unless it was taken. False, with the reason in `error`, when
    /// it could not be taken or written, now or at its moment.
    bool finish(std::string& error);

private:
    static void due(CFRunLoopTimerRef timer, void* info);
    void take();

    ViewWindow& window;
    ScreenshotFile& file;
    CFRunLoopTimerRef timer = nullptr;
    bool taken = false;
    std::string failure;
};
