#include "GlobalTimer.h"

#include <stddef.h>
#include <vector>

namespace {

// 10 ms, computed in single precision as the interval has always been:
// 0.010000000707805157 s.
const CFTimeInterval kGlobalTimerInterval = 10.0f * 0.001f;

std::vector<PlugBase*> instances;
CFRunLoopTimerRef gTimer = nullptr;

// A tick in progress walks `instances` by index. An instance may register or deregister
// from inside its own onGlobalTimer, so every walk in progress (ticks can nest when a
// callout runs the loop again) is told when an entry before its position goes away:
// the walk then neither skips the entry that moved down nor reaches a removed instance.
// Entries appended during a tick lie past the walk's end and are first called next tick.
struct TickWalk {
    size_t next;
    size_t end;
    TickWalk* outer;
};
TickWalk* innermostWalk = nullptr;

struct TickWalkScope {
    TickWalk walk;
    explicit TickWalkScope(size_t end) : walk{0, end, innermostWalk} { innermostWalk = &walk; }
    ~TickWalkScope() { innermostWalk = walk.outer; }
    TickWalkScope(const TickWalkScope&) = delete;
    TickWalkScope& operator=(const TickWalkScope&) = delete;
};

void erase_entry(size_t index) {
    instances.erase(instances.begin() + static_cast<ptrdiff_t>(index));
    for (TickWalk* walk = innermostWalk; walk != nullptr; walk = walk->outer) {
        if (index < walk->next)
            --walk->next;
        if (index < walk->end)
            --walk->end;
    }
}

void install_timer() {
    if (gTimer != nullptr || instances.empty())
        return;
    CFRunLoopTimerContext context = {0, nullptr, nullptr, nullptr, nullptr};
    gTimer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent(),
                                  kGlobalTimerInterval, 0, 0, TimerProc, &context);
    if (gTimer != nullptr)
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), gTimer, kCFRunLoopCommonModes);
}

// The run loop keeps a timer alive for the length of its callout, so this is safe from
// inside TimerProc too.
void remove_timer() {
    if (gTimer == nullptr)
        return;
    CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), gTimer, kCFRunLoopCommonModes);
    CFRunLoopTimerInvalidate(gTimer);
    CFRelease(gTimer);
    gTimer = nullptr;
}

} // namespace

void GlobalTimer_AddInstance(PlugBase* instance) {
    if (instance == nullptr)
        return;
    remove_timer();
    instances.push_back(instance);
    install_timer();
}

void GlobalTimer_RemoveInstance(PlugBase* instance) {
    remove_timer();
    for (size_t index = instances.size(); index-- > 0;) {
        if (instances[index] == instance)
            erase_entry(index);
    }
    install_timer();
}

void TimerProc(CFRunLoopTimerRef, void*) {
    TickWalkScope scope(instances.size());
    TickWalk& walk = scope.walk;
    while (walk.next < walk.end)
        instances[walk.next++]->onGlobalTimer();
}
