// A program outside the repository that knows only the framework headers.
#include <CoreFoundation/CoreFoundation.h>
#include <cstdio>

// Callback for the timer; `info` is the context's info pointer, which is the counter that lives in
// main.
static void tick(CFRunLoopTimerRef, void* info) {
    int* count = static_cast<int*>(info);
    // The third firing stops the current run loop, and that makes CFRunLoopRun in main return.
    if (++*count == 3)
        CFRunLoopStop(CFRunLoopGetCurrent());
}

int main() {
    int count = 0;
    // A version 0 context with no retain, release or description callbacks, so the counter is only
    // borrowed from main's frame.
    CFRunLoopTimerContext context = {0, &count, nullptr, nullptr, nullptr};
    // The first firing is 1 ms from now, and the timer repeats every 1 ms after that.
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
        kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 0.001, 0.001, 0, 0, tick, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopCommonModes);
    CFRunLoopRun();
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
    std::printf("fired %d times\n", count);
    // The exit status is 0 only when the timer fired exactly three times.
    return count == 3 ? 0 : 1;
}
