// The view takes its idle pump down timer first, then the timer's target: a timer that
// outlived its target could fire into freed memory. Deleting either leaves no trace the
// view's users can see, so this program replaces operator delete and records the order.
#import "FakeAudioUnit.h"
#import "RecordingView.h"

#include <ManualClockTest.h>
#include <ReplacedAllocation.h>

#include <algorithm>
#include <array>

namespace {

// Fixed storage: operator delete must not allocate.
std::array<void*, 64> deleted{};
size_t deletedCount = 0;

void record(void* memory) {
    if (deletedCount < deleted.size())
        deleted[deletedCount++] = memory;
}

} // namespace

namespace {

using TeardownOrderTest = ManualClockTest;

TEST_F(TeardownOrderTest, TheTimerGoesBeforeItsTarget) {
    FakeAudioUnit au;
    RecordingView* view = [[RecordingView alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)];
    [view setAU:au.handle()];
    void* const timer = [view idleTimer];
    void* const target = [view idleTarget];
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(target, nullptr);

    deletedCount = 0;
    replaced_allocation::onDelete = record;
    [view release];
    replaced_allocation::onDelete = nullptr;

    const auto end = deleted.begin() + static_cast<ptrdiff_t>(deletedCount);
    const auto timerGone = std::find(deleted.begin(), end, timer);
    const auto targetGone = std::find(deleted.begin(), end, target);
    ASSERT_NE(timerGone, end);
    ASSERT_NE(targetGone, end);
    EXPECT_LT(timerGone, targetGone);
    EXPECT_EQ(au.editor.count("close"), 1);
}

} // namespace
