// Views: frame, resizing mask, defaults, and the frame observer the host watches refits with.
#include "TestObjects.h"

#include <AUWrapPlatform/ViewObserver.h>
#include <gtest/gtest.h>
#include <vector>

@interface OverridingView : NSView {
  @public
    int setFrameCalls;
}
@end

@implementation OverridingView
- (void)setFrame:(NSRect)frame {
    ++setFrameCalls;
    [super setFrame:frame];
}
@end

namespace {

struct FrameChange {
    void *view;
    NSRect oldFrame;
    NSRect newFrame;
};

struct Recording {
    std::vector<FrameChange> changes;
    NSView *refitAlongside = nil;
};

void recordChange(void *context, void *view, NSRect oldFrame, NSRect newFrame) {
    Recording *recording = static_cast<Recording *>(context);
    recording->changes.push_back({view, oldFrame, newFrame});
    if (recording->refitAlongside != nil && view != recording->refitAlongside) {
        NSRect wider = [recording->refitAlongside frame];
        wider.size.width += 1;
        [recording->refitAlongside setFrame:wider];
    }
}

bool sameRect(NSRect a, NSRect b) { return NSEqualRects(a, b); }

TEST(ViewTest, KeepsTheFrameItIsMadeWith) {
    NSView *view = [[NSView alloc] initWithFrame:NSMakeRect(1, 2, 300, 200)];
    EXPECT_TRUE(sameRect([view frame], NSMakeRect(1, 2, 300, 200)));
    EXPECT_EQ([view autoresizingMask], static_cast<NSUInteger>(NSViewNotSizable));
    EXPECT_FALSE([view isOpaque]);
    EXPECT_FALSE([view isFlipped]);
    [view release];

    NSView *plain = [[NSView alloc] init];
    EXPECT_TRUE(sameRect([plain frame], NSZeroRect));
    [plain release];
}

TEST(ViewTest, FrameAndMaskCanBeChanged) {
    NSView *view = [[NSView alloc] init];
    [view setFrame:NSMakeRect(-5, 5.5, 10.25, 20)];
    EXPECT_TRUE(sameRect([view frame], NSMakeRect(-5, 5.5, 10.25, 20)));
    [view setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
    EXPECT_EQ([view autoresizingMask], 18u);
    [view release];
}

TEST(ViewTest, RectsAreEqualOnlyWhenEveryFieldIs) {
    const NSRect base = NSMakeRect(1, 2, 3, 4);
    EXPECT_TRUE(NSEqualRects(base, NSMakeRect(1, 2, 3, 4)));
    EXPECT_FALSE(NSEqualRects(base, NSMakeRect(0, 2, 3, 4)));
    EXPECT_FALSE(NSEqualRects(base, NSMakeRect(1, 0, 3, 4)));
    EXPECT_FALSE(NSEqualRects(base, NSMakeRect(1, 2, 0, 4)));
    EXPECT_FALSE(NSEqualRects(base, NSMakeRect(1, 2, 3, 0)));
}

class FrameObserverTest : public ::testing::Test {
  protected:
    void SetUp() override { AUWrapSetFrameObserver(recordChange, &recording_); }
    void TearDown() override { AUWrapSetFrameObserver(nullptr, nullptr); }

    Recording recording_;
};

TEST_F(FrameObserverTest, ReportsEachChangeWithOldAndNewFrame) {
    NSView *view = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, 100, 50)];
    EXPECT_TRUE(recording_.changes.empty()) << "making a view is no refit";

    [view setFrame:NSMakeRect(0, 0, 200, 50)];
    [view setFrame:NSMakeRect(0, 0, 200, 50)];
    [view setFrame:NSMakeRect(10, 0, 200, 50)];

    ASSERT_EQ(recording_.changes.size(), 2u);
    EXPECT_EQ(recording_.changes[0].view, static_cast<void *>(view));
    EXPECT_TRUE(sameRect(recording_.changes[0].oldFrame, NSMakeRect(0, 0, 100, 50)));
    EXPECT_TRUE(sameRect(recording_.changes[0].newFrame, NSMakeRect(0, 0, 200, 50)));
    EXPECT_TRUE(sameRect(recording_.changes[1].oldFrame, NSMakeRect(0, 0, 200, 50)));
    EXPECT_TRUE(sameRect(recording_.changes[1].newFrame, NSMakeRect(10, 0, 200, 50)));

    AUWrapSetFrameObserver(nullptr, &recording_);
    [view setFrame:NSMakeRect(0, 0, 1, 1)];
    EXPECT_EQ(recording_.changes.size(), 2u);
    [view release];
}

TEST_F(FrameObserverTest, SeesRefitsOfSubclassesThatOverrideSetFrame) {
    OverridingView *view = [[OverridingView alloc] init];
    [view setFrame:NSMakeRect(0, 0, 3, 3)];
    EXPECT_EQ(view->setFrameCalls, 1);
    ASSERT_EQ(recording_.changes.size(), 1u);
    EXPECT_EQ(recording_.changes[0].view, static_cast<void *>(view));
    [view release];
}

TEST_F(FrameObserverTest, ObserverMayRefitViewsItself) {
    NSView *watched = [[NSView alloc] init];
    NSView *follower = [[NSView alloc] init];
    recording_.refitAlongside = follower;
    [watched setFrame:NSMakeRect(0, 0, 10, 10)];
    ASSERT_EQ(recording_.changes.size(), 2u);
    EXPECT_EQ(recording_.changes[1].view, static_cast<void *>(follower));
    EXPECT_EQ([follower frame].size.width, 1);
    [watched release];
    [follower release];
}

} // namespace
