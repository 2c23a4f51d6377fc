// A loop's modes: made on first use and kept as long as the loop, each with its queue of
// timers; which of them are common; and telling an event loop joined to the loop of a mode
// it should serve. Callable from any thread; see RunLoopInternal.h for the locks.
#include "CFStringInternal.h"
#include "ClockInternal.h"
#include "RunLoopInternal.h"

namespace auwrap::cf {

RunLoopMode::RunLoopMode(CFStringRef modeName)
    : name(static_cast<CFStringRef>(CFRetain(modeName))), queue(&fetchTimerForFiring) {}

RunLoopMode::~RunLoopMode() {
    CFRelease(name);
}

RunLoopMode* findMode(__CFRunLoop* loop, CFStringRef name) {
    // Callers mostly pass the very string the mode was made with: try identity first.
    for (const auto& mode : loop->modes)
        if (mode->name == name)
            return mode.get();
    const std::string_view wanted = utf8Of(name);
    for (const auto& mode : loop->modes)
        if (utf8Of(mode->name) == wanted)
            return mode.get();
    return nullptr;
}

RunLoopMode* findOrMakeMode(__CFRunLoop* loop, CFStringRef name) {
    if (RunLoopMode* mode = findMode(loop, name))
        return mode;
    loop->modes.push_back(std::make_unique<RunLoopMode>(name));
    return loop->modes.back().get();
}

bool isCommonModes(CFStringRef mode) {
    // Most callers pass one of the two constants: spare them the comparison of contents.
    if (mode == kCFRunLoopCommonModes)
        return true;
    return mode != kCFRunLoopDefaultMode && CFEqual(mode, kCFRunLoopCommonModes);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

void AUWrapRunLoopVisitCommonModes(CFRunLoopRef loop, void (*visit)(CFRunLoopMode, void*),
                                   void* context) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || visit == nullptr)
        return;
    // Modes live as long as their loop: their names outlast the lock.
    std::vector<CFStringRef> common;
    {
        const std::lock_guard<std::mutex> lock(loop->lock);
        for (const auto& mode : loop->modes)
            if (mode->common)
                common.push_back(mode->name);
    }
    for (CFStringRef name : common)
        visit(name, context);
}

CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || !isString(mode))
        return 0;
    int64_t due = 0;
    {
        const std::lock_guard<std::mutex> lock(loop->lock);
        RunLoopMode* found = findMode(loop, mode);
        if (found == nullptr || found->queue.empty())
            return 0;
        due = found->queue.earliest()->due;
    }
    return clock::toAbsolute(due);
}

void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFRunLoopMode mode) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || !isString(mode) ||
        isCommonModes(mode))
        return;
    {
        const std::lock_guard<std::mutex> lock(loop->lock);
        RunLoopMode* found = findOrMakeMode(loop, mode);
        if (found->common)
            return;
        // Out of memory the mode stays as it was; nothing is half done.
        found->queue.reserve(found->queue.size() + found->parkedTimers + loop->commonTimers.size());
        for (__CFRunLoopTimer* timer : loop->commonTimers)
            timer->slots.reserve(1);
        found->common = true;
        for (__CFRunLoopTimer* timer : loop->commonTimers)
            if (timer->slots.find(found) == nullptr)
                addTimerToMode(timer, found);
    }
}
