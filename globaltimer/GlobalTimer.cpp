#include <AUWrap/GlobalTimer.h>

#include <stddef.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// 10 ms, turned into seconds in single precision the way the timer objects turn their
// periods (CVSTGUITimer), so that both kinds of timer follow one convention:
// 0.010000000707805157 s.
const CFTimeInterval kGlobalTimerInterval = 10.0f * 0.001f;

std::vector<PlugBase*> instances;
CFRunLoopTimerRef gTimer = nullptr;

// The module belongs to the thread of its first registration, for the life of the process:
// its list is changed and its timer ticks on that thread alone. A registration call from
// any other thread is refused and changes nothing: the list has no lock, and that thread's
// loop is not the one the instances are ticked on.
std::atomic<std::thread::id> ownerThread;

bool onOwnerThread() {
    return ownerThread.load() == std::this_thread::get_id();
}

// The first registration makes its thread the owner.
bool claimedByCallingThread() {
    std::thread::id owner;
    return ownerThread.compare_exchange_strong(owner, std::this_thread::get_id()) ||
           owner == std::this_thread::get_id();
}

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
    if (instance == nullptr || !claimedByCallingThread())
        return;
    // Room first, while nothing has changed: an add that runs out of memory then leaves the
    // instances already registered ticking on their timer as before.
    if (instances.size() == instances.capacity())
        instances.reserve(std::max<size_t>(1, 2 * instances.size()));
    remove_timer();
    instances.push_back(instance);
    install_timer();
}

void GlobalTimer_RemoveInstance(PlugBase* instance) {
    // Before any registration there is nothing to remove, and no owner yet.
    if (!onOwnerThread())
        return;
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
