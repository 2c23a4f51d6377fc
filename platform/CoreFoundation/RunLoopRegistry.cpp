// One run loop per thread, made on first use and taken down when its thread ends; and the
// main thread's loop, reachable from every thread.
#include "RunLoopInternal.h"

#include <mutex>
#include <new>
#include <unistd.h>

namespace auwrap::cf {

namespace {

void finalizeRunLoop(CFTypeRef object) {
    delete static_cast<const __CFRunLoop*>(object);
}

const CFClass kRunLoopClass = {"CFRunLoop", kCFRunLoopTypeID, finalizeRunLoop, nullptr};

/// The calling thread's loop. A plain pointer keeps the hot lookup a single TLS read; the
/// reaper below, made with the loop, takes the loop down when the thread ends.
thread_local __CFRunLoop* tLoop = nullptr;
/// Set once the thread's loop is gone: calls made while the thread ends (by a release
/// callback, say) must not make a new loop that nothing would take down.
thread_local bool tLoopTornDown = false;

/// The main thread's loop, which other threads may ask for before the main thread has
/// used it; it is then made for the main thread, which adopts it on first use.
struct MainLoop {
    std::mutex mutex;
    __CFRunLoop* loop = nullptr;
    bool adopted = false;
    bool ended = false;

    ~MainLoop() {
        // Made for the main thread but never used there: nothing else will free it.
        if (loop != nullptr && !adopted)
            CFRelease(loop);
    }
};

MainLoop gMain;

bool isMainThread() {
    // Two system calls: asked once per thread.
    thread_local const bool isMain = gettid() == getpid();
    return isMain;
}

/// Takes every timer out of `loop`, whose thread is ending: nothing would fire them now, and
/// the loop's references on them would keep them forever. No lock held.
void unscheduleEverything(__CFRunLoop* loop) {
    for (;;) {
        __CFRunLoopTimer* timer = nullptr;
        {
            const std::lock_guard<std::mutex> lock(loop->lock);
            if (!loop->commonTimers.empty())
                timer = loop->commonTimers.back();
            for (const auto& mode : loop->modes)
                if (timer == nullptr && !mode->queue.empty())
                    timer = static_cast<TimerSlot*>(mode->queue.earliest())->timer;
            if (timer == nullptr)
                return;
            CFRetain(timer);
        }
        {
            AfterUnlock after;
            const TimerGuard guard(timer);
            if (guard.loop() == loop)
                unscheduleTimer(timer, after);
        }
        CFRelease(timer);
    }
}

void takeDown(__CFRunLoop* loop) {
    {
        // Another thread may hold the loop and add to it after this.
        const std::lock_guard<std::mutex> lock(loop->lock);
        loop->ended = true;
    }
    unscheduleEverything(loop);
    CFRelease(loop);
}

struct LoopReaper {
    ~LoopReaper() {
        __CFRunLoop* loop = tLoop;
        tLoop = nullptr;
        tLoopTornDown = true;
        if (loop == nullptr)
            return;
        if (isMainThread()) {
            const std::lock_guard<std::mutex> lock(gMain.mutex);
            gMain.loop = nullptr;
            gMain.ended = true;
        }
        takeDown(loop);
    }
};

thread_local LoopReaper tReaper;

__CFRunLoop* newLoop(bool forMainThread) {
    auto* loop = new (std::nothrow) __CFRunLoop(forMainThread);
    if (loop == nullptr)
        return nullptr;
    try {
        auto mode = std::make_unique<RunLoopMode>(kCFRunLoopDefaultMode);
        mode->common = true;
        loop->modes.push_back(std::move(mode));
    } catch (const std::bad_alloc&) {
        CFRelease(loop);
        return nullptr;
    }
    return loop;
}

/// Makes `loop` the calling thread's (it brings the thread's one reference).
__CFRunLoop* adopt(__CFRunLoop* loop) {
    if (loop == nullptr)
        return nullptr;
    (void)&tReaper; // the first use of the reaper arms it for this thread
    tLoop = loop;
    return loop;
}

/// The calling thread's loop, making or adopting it when `make` is set.
__CFRunLoop* loopOfCallingThread(bool make) {
    if (tLoop != nullptr || tLoopTornDown)
        return tLoop;
    if (isMainThread()) {
        const std::lock_guard<std::mutex> lock(gMain.mutex);
        if (gMain.loop == nullptr && make)
            gMain.loop = newLoop(true);
        if (gMain.loop == nullptr)
            return nullptr;
        gMain.adopted = true;
        return adopt(gMain.loop);
    }
    return make ? adopt(newLoop(false)) : nullptr;
}

} // namespace

bool isCallingThreadLoop(const __CFRunLoop* loop) {
    return loop != nullptr && loop == loopOfCallingThread(false);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

__CFRunLoop::__CFRunLoop(bool mainThreadLoop) : header(kRunLoopClass), isMain(mainThreadLoop) {}

const CFRunLoopMode kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFRunLoopMode kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

CFTypeID CFRunLoopGetTypeID(void) {
    return kCFRunLoopTypeID;
}

CFRunLoopRef CFRunLoopGetCurrent(void) {
    return loopOfCallingThread(true);
}

CFRunLoopRef CFRunLoopGetMain(void) {
    if (isMainThread())
        return loopOfCallingThread(true);
    const std::lock_guard<std::mutex> lock(gMain.mutex);
    if (gMain.loop == nullptr && !gMain.ended)
        gMain.loop = newLoop(true);
    return gMain.loop;
}
