// Nib loading: what a load makes and connects, where nibs are looked for, and that a load
// that fails leaves nothing behind.
#include "TestObjects.h"

#include <gtest/gtest.h>
#include <objc/runtime.h>
#include <string>

@interface NibOwner : NSObject {
  @public
    id view;
    NSView *secondView;
    int count;
}
@end

@implementation NibOwner
@end

namespace {

class NibLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pool_ = [[NSAutoreleasePool alloc] init];
        sentinel_ = [[NSObject alloc] init];
        owner_ = [[NibOwner alloc] init];
        owner_->view = sentinel_;
    }

    void TearDown() override {
        // Views a load made that no outlet holds are the caller's to release.
        const std::vector<CountedView *> left = liveCountedViews();
        for (CountedView *view : left) {
            [view release];
        }
        [owner_ release];
        [sentinel_ release];
        [pool_ drain];
    }

    static NSBundle *fixture() {
        const std::string path =
            std::string([[[NSBundle mainBundle] bundlePath] UTF8String]) + "/Fixture.bundle";
        return [NSBundle bundleWithPath:[NSString stringWithUTF8String:path.c_str()]];
    }

    /// An owner of a class the fixture bundle defines, whose one outlet is `view`.
    static id makeFixtureOwner() {
        Class cls = [fixture() classNamed:@"FixturePanelOwner"];
        return cls != Nil ? [[cls alloc] init] : nil;
    }

    static id outletOf(id owner) {
        void *value = nullptr;
        object_getInstanceVariable(owner, "view", &value);
        return static_cast<id>(value);
    }

    NSAutoreleasePool *pool_ = nil;
    NSObject *sentinel_ = nil;
    NibOwner *owner_ = nil;
};

TEST_F(NibLoadingTest, MakesEachViewAndConnectsTheOwnersOutlets) {
    ASSERT_TRUE([NSBundle loadNibNamed:@"NibOk" owner:owner_]);

    ASSERT_EQ(liveCountedViews().size(), 1u);
    CountedView *counted = liveCountedViews().front();
    EXPECT_EQ(owner_->view, counted);
    EXPECT_TRUE(NSEqualRects([counted frame], NSMakeRect(0, 0, 400, 300)));
    EXPECT_EQ([counted retainCount], 1u) << "one reference, the caller's";

    ASSERT_NE(owner_->secondView, nil);
    EXPECT_EQ([owner_->secondView class], [NSView class]);
    EXPECT_TRUE(NSEqualRects([owner_->secondView frame], NSZeroRect));
    EXPECT_EQ([owner_->secondView retainCount], 1u);
    [owner_->secondView release];
}

TEST_F(NibLoadingTest, ViewsWithoutAnOutletAreStillMadeAndLeftToTheCaller) {
    EXPECT_TRUE([NSBundle loadNibNamed:@"NibUnconnected" owner:owner_]);
    EXPECT_EQ(owner_->view, sentinel_);
    ASSERT_EQ(liveCountedViews().size(), 1u);
    EXPECT_EQ([liveCountedViews().front() retainCount], 1u);
}

TEST_F(NibLoadingTest, AFileThatCannotBeLoadedLeavesNothingBehind) {
    const char *const nibs[] = {
        "NoSuchNib",        "NibMalformed",    "NibUnknownClass",   "NibNotAView",
        "NibUnknownOutlet", "NibScalarOutlet", "NibDanglingOutlet", "NibDecliningView",
    };
    for (const char *nib : nibs) {
        SCOPED_TRACE(nib);
        testing::internal::CaptureStderr();
        EXPECT_FALSE([NSBundle loadNibNamed:[NSString stringWithUTF8String:nib] owner:owner_]);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << "a failed load says why";
        EXPECT_TRUE(liveCountedViews().empty());
        EXPECT_EQ(owner_->view, sentinel_);
        EXPECT_EQ(owner_->count, 0);
    }
}

TEST_F(NibLoadingTest, NilNameOrOwnerLoadsNothing) {
    EXPECT_FALSE([NSBundle loadNibNamed:nil owner:owner_]);
    EXPECT_FALSE([NSBundle loadNibNamed:@"NibOk" owner:nil]);
    EXPECT_TRUE(liveCountedViews().empty());
    EXPECT_EQ(owner_->view, sentinel_);
}

TEST_F(NibLoadingTest, LooksInTheOwnersBundleFirst) {
    id owner = makeFixtureOwner();
    ASSERT_NE(owner, nil);

    ASSERT_TRUE([NSBundle loadNibNamed:@"Panel" owner:owner]);
    NSView *panel = outletOf(owner);
    ASSERT_NE(panel, nil);
    EXPECT_STREQ(object_getClassName(panel), "FixturePanelView");
    EXPECT_TRUE(NSEqualRects([panel frame], NSMakeRect(10, 20, 30, 40)));
    [panel release];

    // Shared.xib lies in the bundle and beside the program, with different frames.
    ASSERT_TRUE([NSBundle loadNibNamed:@"Shared" owner:owner]);
    NSView *shared = outletOf(owner);
    EXPECT_TRUE(NSEqualRects([shared frame], NSMakeRect(1, 1, 1, 1)));
    [shared release];

    ASSERT_TRUE([NSBundle loadNibNamed:@"Shared" owner:owner_]);
    EXPECT_TRUE(NSEqualRects([owner_->view frame], NSMakeRect(2, 2, 2, 2)));
    [owner_->view release];
    owner_->view = sentinel_;

    [owner release];
}

TEST_F(NibLoadingTest, FallsBackToTheMainBundle) {
    id owner = makeFixtureOwner();
    ASSERT_NE(owner, nil);
    ASSERT_TRUE([NSBundle loadNibNamed:@"FallbackToMain" owner:owner]);
    NSView *view = outletOf(owner);
    ASSERT_NE(view, nil);
    EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(3, 3, 3, 3)));
    [view release];
    [owner release];
}

} // namespace
