#include <ManualClockTest.h>

#include <AUWrap/GlobalTimer.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Appends its name to a shared log on every tick and then runs an optional action, so
// that tests can register and deregister from inside a tick.
struct Instance : PlugBase {
    Instance(std::string instanceName, std::vector<std::string>& tickLog)
        : name(std::move(instanceName)), log(tickLog) {}
    void onGlobalTimer() override {
        log.push_back(name);
        if (onTick)
            onTick();
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onTick;
};

class GlobalTimerTest : public ManualClockTest {
protected:
    void TearDown() override {
        for (Instance* instance : {&a, &b, &c})
            GlobalTimer_RemoveInstance(instance);
        ManualClockTest::TearDown();
    }

    // The first tick after a registration change is due at once, then one every 10 ms.
    // Running for 25 ms covers three ticks: at 0, 10 and 20 ms.
    static CFRunLoopRunResult runThreeTicks() { return runFor(0.025); }

public: // reached from the actions of table cases
    std::vector<std::string> log;
    Instance a{"A", log};
    Instance b{"B", log};
    Instance c{"C", log};
    using Log = std::vector<std::string>;
};

} // namespace

TEST_F(GlobalTimerTest, TicksEveryInstanceInOrderOfRegistration) {
    GlobalTimer_AddInstance(&a);
    GlobalTimer_AddInstance(&b);
    EXPECT_TRUE(log.empty()) << "registering ticks nobody by itself";
    EXPECT_EQ(runThreeTicks(), kCFRunLoopRunTimedOut);
    EXPECT_EQ(log, (Log{"A", "B", "A", "B", "A", "B"}));
}

TEST_F(GlobalTimerTest, RemovingTheLastInstanceLeavesNoTimer) {
    GlobalTimer_AddInstance(&a);
    GlobalTimer_RemoveInstance(&a);
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_TRUE(log.empty());
}

TEST_F(GlobalTimerTest, RemovingOneOfTwoKeepsTickingTheOther) {
    GlobalTimer_AddInstance(&a);
    GlobalTimer_AddInstance(&b);
    GlobalTimer_RemoveInstance(&a);
    EXPECT_EQ(runThreeTicks(), kCFRunLoopRunTimedOut);
    EXPECT_EQ(log, (Log{"B", "B", "B"}));
}

TEST_F(GlobalTimerTest, CallsThatRegisterNothingMakeNoTimer) {
    GlobalTimer_RemoveInstance(&a);
    GlobalTimer_AddInstance(nullptr);
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
}

// The period is exactly the single-precision value: over a thousand ticks it is 0.7 µs
// longer than 10 ms in double precision would make it, and the manual clock tells.
TEST_F(GlobalTimerTest, TickPeriodIsTenMillisecondsInSinglePrecision) {
    std::vector<CFTimeInterval> at;
    a.onTick = [&] { at.push_back(AUWrapManualClockElapsed()); };
    GlobalTimer_AddInstance(&a);
    runFor(10.005);
    ASSERT_EQ(at.size(), 1001u);
    const double interval = 0.010000000707805157;
    EXPECT_NEAR(at[1] - at[0], interval, 2e-9);
    EXPECT_NEAR(at[1000] - at[0], 1000 * interval, 2e-9);
}

TEST_F(GlobalTimerTest, RemovingARepeatedInstanceRemovesEveryRegistration) {
    GlobalTimer_AddInstance(&a);
    GlobalTimer_AddInstance(&a);
    GlobalTimer_AddInstance(&b);
    GlobalTimer_AddInstance(&a);
    runFor(0.005);
    EXPECT_EQ(log, (Log{"A", "A", "B", "A"}));

    log.clear();
    GlobalTimer_RemoveInstance(&a);
    runFor(0.005);
    EXPECT_EQ(log, (Log{"B"}));
}

// Registration calls from inside a tick: the firing timer is replaced in its own callout,
// removed instances are not called after their removal, nobody else misses the tick, and
// the replacement timer ticks the remaining instances at once (within the 5 ms run).
// Each action runs once: a registration change on every tick would make every tick due at
// once again.
TEST_F(GlobalTimerTest, RegistrationChangesFromInsideATick) {
    struct Case {
        const char* what;
        std::function<void(GlobalTimerTest&)> arrange; // sets one-shot onTick actions
        Log ticks;
    };
    const std::vector<Case> cases = {
        {"A removes itself",
         [](GlobalTimerTest& t) { t.a.onTick = [&t] { GlobalTimer_RemoveInstance(&t.a); }; },
         {"A", "B", "C", /* next tick */ "B", "C"}},
        {"A removes B, which comes later",
         [](GlobalTimerTest& t) {
             t.a.onTick = [&t] {
                 t.a.onTick = nullptr;
                 GlobalTimer_RemoveInstance(&t.b);
             };
         },
         {"A", "C", /* next tick */ "A", "C"}},
        {"B removes A, which came earlier",
         [](GlobalTimerTest& t) {
             t.b.onTick = [&t] {
                 t.b.onTick = nullptr;
                 GlobalTimer_RemoveInstance(&t.a);
             };
         },
         {"A", "B", "C", /* next tick */ "B", "C"}},
        {"C removes A and B",
         [](GlobalTimerTest& t) {
             t.c.onTick = [&t] {
                 t.c.onTick = nullptr;
                 GlobalTimer_RemoveInstance(&t.a);
                 GlobalTimer_RemoveInstance(&t.b);
             };
         },
         {"A", "B", "C", /* next tick */ "C"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        log.clear();
        for (Instance* instance : {&a, &b, &c}) {
            instance->onTick = nullptr;
            GlobalTimer_RemoveInstance(instance);
        }
        GlobalTimer_AddInstance(&a);
        GlobalTimer_AddInstance(&b);
        GlobalTimer_AddInstance(&c);
        testCase.arrange(*this);

        runFor(0.005);
        EXPECT_EQ(log, testCase.ticks);
        for (Instance* instance : {&a, &b, &c})
            instance->onTick = nullptr;
    }
}

TEST_F(GlobalTimerTest, InstanceAddedDuringATickIsCalledFromALaterTick) {
    a.onTick = [this] {
        a.onTick = nullptr;
        GlobalTimer_AddInstance(&b);
    };
    GlobalTimer_AddInstance(&a);
    runFor(0.005);
    EXPECT_EQ(log, (Log{"A", /* next tick */ "A", "B"}));
}

// The module belongs to the thread of its first registration: calls from another thread,
// made while that thread ticks its instances, are refused and change nothing.
TEST_F(GlobalTimerTest, RegistrationFromAnotherThreadIsRefused) {
    GlobalTimer_AddInstance(&a);
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done) {
            GlobalTimer_AddInstance(&b);
            GlobalTimer_RemoveInstance(&a);
        }
    });
    runFor(1.0);
    done = true;
    other.join();
    EXPECT_EQ(log, Log(100, "A"));
}
