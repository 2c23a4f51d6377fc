// The listing of a loop's timers that the checker relies on: which timers it sees, what it
// says of each, and the firing count, on the manual clock.
#include <AUWrapPlatform/ScheduledTimers.h>

#include <ManualClockTest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Seen {
    CFRunLoopTimerRef timer;
    CFRunLoopTimerCallBack callout;
    CFTimeInterval interval;
    uint64_t firings;
    bool inCommonModes;
    std::vector<std::string> modes;
};

std::vector<Seen> timersOf(CFRunLoopRef loop) {
    std::vector<Seen> seen;
    AUWrapRunLoopVisitTimers(
        loop,
        [](const AUWrapScheduledTimer* timer, void* context) {
            Seen entry{timer->timer,
                       timer->callout,
                       timer->interval,
                       timer->firings,
                       timer->inCommonModes != 0,
                       {}};
            for (CFIndex index = 0; index < timer->modeCount; ++index)
                entry.modes.emplace_back(
                    CFStringGetCStringPtr(timer->modes[index], kCFStringEncodingUTF8));
            std::sort(entry.modes.begin(), entry.modes.end());
            static_cast<std::vector<Seen>*>(context)->push_back(entry);
        },
        &seen);
    return seen;
}

const Seen* find(const std::vector<Seen>& seen, CFRunLoopTimerRef timer) {
    const auto found = std::find_if(seen.begin(), seen.end(),
                                    [&](const Seen& entry) { return entry.timer == timer; });
    return found != seen.end() ? &*found : nullptr;
}

void doNothing(CFRunLoopTimerRef, void*) {}
void alsoNothing(CFRunLoopTimerRef, void*) {}

CFRunLoopTimerRef makeTimer(CFTimeInterval interval, CFRunLoopTimerCallBack callout,
                            void* info = nullptr) {
    CFRunLoopTimerContext context = {0, info, nullptr, nullptr, nullptr};
    return CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + interval,
                                interval, 0, 0, callout, &context);
}

class ScheduledTimersTest : public ManualClockTest {
protected:
    void TearDown() override {
        for (CFRunLoopTimerRef timer : made) {
            CFRunLoopTimerInvalidate(timer);
            CFRelease(timer);
        }
        ManualClockTest::TearDown();
    }

    CFRunLoopTimerRef add(CFTimeInterval interval, CFRunLoopTimerCallBack callout, CFStringRef mode,
                          void* info = nullptr) {
        CFRunLoopTimerRef timer = makeTimer(interval, callout, info);
        made.push_back(timer);
        if (mode != nullptr)
            CFRunLoopAddTimer(loop, timer, mode);
        return timer;
    }

    CFRunLoopRef loop = CFRunLoopGetCurrent();
    std::vector<CFRunLoopTimerRef> made;
};

const CFStringRef kOtherMode = CFSTR("ScheduledTimersOtherMode");
const CFStringRef kCommonLater = CFSTR("ScheduledTimersCommonLater");

TEST_F(ScheduledTimersTest, SeesEveryScheduledTimerWithItsCalloutIntervalAndModes) {
    CFRunLoopTimerRef inDefault = add(0.065, doNothing, kCFRunLoopDefaultMode);
    CFRunLoopTimerRef inCommon = add(0.010, alsoNothing, kCFRunLoopCommonModes);
    CFRunLoopTimerRef inOther = add(0.5, doNothing, kOtherMode);
    CFRunLoopTimerRef unscheduled = add(0.5, doNothing, nullptr);
    CFRunLoopTimerRef invalidated = add(0.5, doNothing, kCFRunLoopDefaultMode);
    CFRunLoopTimerInvalidate(invalidated);
    // A common mode added later takes in the common timers.
    CFRunLoopAddCommonMode(loop, kCommonLater);

    const std::vector<Seen> seen = timersOf(loop);
    ASSERT_EQ(seen.size(), 3u);
    const Seen* defaultOnly = find(seen, inDefault);
    const Seen* common = find(seen, inCommon);
    const Seen* other = find(seen, inOther);
    ASSERT_TRUE(defaultOnly && common && other);
    EXPECT_EQ(defaultOnly->callout, &doNothing);
    EXPECT_EQ(common->callout, &alsoNothing);
    EXPECT_DOUBLE_EQ(defaultOnly->interval, 0.065);
    EXPECT_FALSE(defaultOnly->inCommonModes);
    EXPECT_TRUE(common->inCommonModes);
    EXPECT_EQ(defaultOnly->modes, std::vector<std::string>{"kCFRunLoopDefaultMode"});
    // In every common mode of the thread's loop, to which other tests of the program may
    // have added modes of their own.
    for (const std::string mode : {"ScheduledTimersCommonLater", "kCFRunLoopDefaultMode"})
        EXPECT_NE(std::find(common->modes.begin(), common->modes.end(), mode), common->modes.end())
            << mode;
    EXPECT_EQ(other->modes, std::vector<std::string>{"ScheduledTimersOtherMode"});
    EXPECT_EQ(find(seen, unscheduled), nullptr);

    CFRunLoopRemoveTimer(loop, inOther, kOtherMode);
    EXPECT_EQ(timersOf(loop).size(), 2u);
}

// A visitor may change the loop: each timer is held for its visit, and no lock is.
TEST_F(ScheduledTimersTest, AVisitorMayInvalidateAndReleaseWhatItIsShown) {
    CFRunLoopTimerRef timer = makeTimer(0.065, doNothing);
    CFRunLoopAddTimer(loop, timer, kCFRunLoopCommonModes);
    CFRelease(timer);
    const CFIndex visited = AUWrapRunLoopVisitTimers(
        loop,
        [](const AUWrapScheduledTimer* seen, void*) { CFRunLoopTimerInvalidate(seen->timer); },
        nullptr);
    EXPECT_EQ(visited, 1);
    EXPECT_TRUE(timersOf(loop).empty());
}

// Counted per call of the callout; and a timer whose callout is running is still seen,
// from inside that callout too, though the loop holds it out of its queues meanwhile.
TEST_F(ScheduledTimersTest, CountsFiringsAndSeesATimerFromInsideItsOwnCallout) {
    std::vector<Seen> seenInside;
    CFRunLoopTimerRef timer = add(
        0.010,
        [](CFRunLoopTimerRef, void* info) {
            *static_cast<std::vector<Seen>*>(info) = timersOf(CFRunLoopGetCurrent());
        },
        kCFRunLoopDefaultMode, &seenInside);
    add(0.5, doNothing, kCFRunLoopDefaultMode);

    runFor(0.105);
    EXPECT_EQ(AUWrapRunLoopTimerFirings(timer), 10u);
    ASSERT_EQ(seenInside.size(), 2u);
    const Seen* self = find(seenInside, timer);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->firings, 10u);
    EXPECT_EQ(self->modes, std::vector<std::string>{"kCFRunLoopDefaultMode"});
}

// Each loop answers for its own timers: one that moves to another thread's loop is seen
// there and no longer here, and leaves both lists intact for the timers that stay.
TEST_F(ScheduledTimersTest, FollowsATimerFromOneLoopToAnother) {
    std::promise<CFRunLoopRef> otherLoop;
    std::promise<void> finished;
    std::thread other([&] {
        otherLoop.set_value(CFRunLoopGetCurrent());
        finished.get_future().wait();
    });
    CFRunLoopRef there = otherLoop.get_future().get();
    CFRunLoopTimerRef moving = add(0.5, doNothing, kCFRunLoopDefaultMode);
    CFRunLoopTimerRef staying = add(0.5, alsoNothing, kCFRunLoopDefaultMode);
    CFRunLoopTimerRef stayingThere = add(0.5, alsoNothing, nullptr);
    CFRunLoopAddTimer(there, stayingThere, kCFRunLoopDefaultMode);

    CFRunLoopRemoveTimer(loop, moving, kCFRunLoopDefaultMode);
    CFRunLoopAddTimer(there, moving, kOtherMode);
    const std::vector<Seen> here = timersOf(loop);
    const std::vector<Seen> seenThere = timersOf(there);
    EXPECT_EQ(here.size(), 1u);
    EXPECT_NE(find(here, staying), nullptr);
    EXPECT_EQ(seenThere.size(), 2u);
    const Seen* moved = find(seenThere, moving);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->modes, std::vector<std::string>{"ScheduledTimersOtherMode"});

    // Gone from the other loop before its thread ends and takes the loop down.
    CFRunLoopTimerInvalidate(moving);
    CFRunLoopTimerInvalidate(stayingThere);
    EXPECT_TRUE(timersOf(there).empty());
    finished.set_value();
    other.join();
}

TEST_F(ScheduledTimersTest, AnswersNothingForWhatIsNotALoopOrATimer) {
    CFRunLoopTimerRef timer = add(0.5, doNothing, kCFRunLoopDefaultMode);
    const AUWrapScheduledTimerVisitor visit = [](const AUWrapScheduledTimer*, void*) {
        ADD_FAILURE() << "visited";
    };
    EXPECT_EQ(AUWrapRunLoopVisitTimers(nullptr, visit, nullptr), 0);
    EXPECT_EQ(AUWrapRunLoopVisitTimers(reinterpret_cast<CFRunLoopRef>(timer), visit, nullptr), 0);
    EXPECT_EQ(AUWrapRunLoopVisitTimers(loop, nullptr, nullptr), 0);
    EXPECT_EQ(AUWrapRunLoopTimerFirings(nullptr), 0u);
    EXPECT_EQ(AUWrapRunLoopTimerFirings(reinterpret_cast<CFRunLoopTimerRef>(loop)), 0u);
}

} // namespace
