// The demo instance and the view bundle's shared timer: registered while its editor is
// open, once however many views show it, and never after it is gone. The bundle is loaded
// into this program first, as a host would have loaded it before any editor opens.
#include "DemoUnit.h"
#include "ParentView.h"

#include <ManualClockTest.h>

#include <dlfcn.h>

namespace {

// 10 ms ticks, the first due when the instance registers: 0.1 s of run holds ten.
constexpr CFTimeInterval kTenTicks = 0.1;

class DemoSharedTimerTest : public ManualClockTest {
protected:
    static void SetUpTestSuite() {
        // Never closed: the bundle's classes stay registered for the life of the program.
        ASSERT_NE(dlopen(VIEW_BUNDLE_EXECUTABLE, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    }
};

TEST_F(DemoSharedTimerTest, TicksWhileTheEditorIsOpen) {
    DemoUnit unit;
    ParentView view;
    unit.editor()->open(view.get());
    EXPECT_TRUE(unit.monitor()->sharedTimerRegistered);
    runFor(kTenTicks);
    EXPECT_EQ(unit.monitor()->globalTicks, 10u);

    unit.editor()->close();
    EXPECT_FALSE(unit.monitor()->sharedTimerRegistered);
    runFor(kTenTicks);
    EXPECT_TRUE(noTimerLeft()) << "the shared timer should be gone";
    EXPECT_EQ(unit.monitor()->globalTicks, 10u);
}

TEST_F(DemoSharedTimerTest, TwoViewsRegisterOnceAndTheLastCloseDeregisters) {
    DemoUnit unit;
    ParentView firstView;
    ParentView secondView;
    unit.editor()->open(firstView.get());
    unit.editor()->open(secondView.get());
    runFor(kTenTicks);
    EXPECT_EQ(unit.monitor()->globalTicks, 10u) << "a second registration would double ticks";

    unit.editor()->close();
    runFor(kTenTicks);
    EXPECT_EQ(unit.monitor()->globalTicks, 20u) << "one view still shows the editor";

    unit.editor()->close();
    runFor(kTenTicks);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_EQ(unit.monitor()->globalTicks, 20u);
}

TEST_F(DemoSharedTimerTest, DisposingAnOpenInstanceDeregistersIt) {
    DemoUnit unit;
    ParentView view;
    unit.editor()->open(view.get());
    runFor(kTenTicks);
    unit.dispose();
    // A registration left behind would tick freed memory here.
    runFor(kTenTicks);
    EXPECT_TRUE(noTimerLeft());
}

TEST_F(DemoSharedTimerTest, InstancesTickIndependently) {
    DemoUnit first;
    DemoUnit second;
    ParentView view;
    first.editor()->open(view.get());
    second.editor()->open(view.get());
    const DemoEffectMonitor* secondMonitor = second.monitor();
    runFor(kTenTicks);
    EXPECT_EQ(first.monitor()->globalTicks, 10u);
    EXPECT_EQ(secondMonitor->globalTicks, 10u);

    first.dispose();
    runFor(kTenTicks);
    EXPECT_EQ(secondMonitor->globalTicks, 20u);
    second.editor()->close();
}

} // namespace
