#import "Screenshot.h"

#include <vector>

Screenshot::~Screenshot() {
    if (timer != nullptr) {
        CFRunLoopTimerInvalidate(timer);
        CFRelease(timer);
    }
}

void Screenshot::takeAfter(CFTimeInterval seconds) {
    if (timer != nullptr || taken)
        return;
    CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
    timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0,
                                 &Screenshot::due, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopCommonModes);
}

void Screenshot::due(CFRunLoopTimerRef, void* info) {
    static_cast<Screenshot*>(info)->take();
}

void Screenshot::take() {
    if (taken)
        return;
    taken = true;
    std::vector<uint8_t> png;
    if (!window.capturePng(png, failure))
        return;
    file.write(png.data(), png.size(), failure);
}

bool Screenshot::finish(std::string& error) {
    take();
    error = failure;
    return failure.empty();
}
