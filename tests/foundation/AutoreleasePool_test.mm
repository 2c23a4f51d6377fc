// Autorelease pools: order of release, nesting, threads, and autorelease with no pool.
#include "TestObjects.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

// When freed, autoreleases a new recorder tagged 100 more than itself.
@interface AutoreleasingRecorder : DeallocRecorder
@end

@implementation AutoreleasingRecorder
- (void)dealloc {
    [[[DeallocRecorder alloc] initWithTag:_tag + 100] autorelease];
    [super dealloc];
}
@end

namespace {

class AutoreleasePoolTest : public ::testing::Test {
  protected:
    void SetUp() override { deallocatedTags().clear(); }

    static void autoreleaseRecorder(int tag) {
        [[[DeallocRecorder alloc] initWithTag:tag] autorelease];
    }
};

TEST_F(AutoreleasePoolTest, DrainReleasesLatestFirst) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    autoreleaseRecorder(1);
    autoreleaseRecorder(2);
    autoreleaseRecorder(3);
    EXPECT_TRUE(deallocatedTags().empty());
    [pool drain];
    EXPECT_EQ(deallocatedTags(), (std::vector<int>{3, 2, 1}));
}

TEST_F(AutoreleasePoolTest, ReleasingThePoolDrainsIt) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    autoreleaseRecorder(1);
    [pool release];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{1});
}

TEST_F(AutoreleasePoolTest, EachAutoreleaseIsOneRelease) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    DeallocRecorder *object = [[DeallocRecorder alloc] initWithTag:1];
    [object retain];
    [object retain];
    [object autorelease];
    [object autorelease];
    [pool drain];
    EXPECT_TRUE(deallocatedTags().empty());
    EXPECT_EQ([object retainCount], 1u);
    [object release];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{1});
}

TEST_F(AutoreleasePoolTest, InnerPoolTakesWhatIsAutoreleasedWhileItIsOpen) {
    NSAutoreleasePool *outer = [[NSAutoreleasePool alloc] init];
    autoreleaseRecorder(1);
    NSAutoreleasePool *inner = [[NSAutoreleasePool alloc] init];
    autoreleaseRecorder(2);
    [inner drain];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{2});
    autoreleaseRecorder(3);
    [outer drain];
    EXPECT_EQ(deallocatedTags(), (std::vector<int>{2, 3, 1}));
}

TEST_F(AutoreleasePoolTest, DrainingAnOuterPoolDrainsOpenInnerPoolsFirst) {
    NSAutoreleasePool *outer = [[NSAutoreleasePool alloc] init];
    autoreleaseRecorder(1);
    [[NSAutoreleasePool alloc] init];
    autoreleaseRecorder(2);
    [[NSAutoreleasePool alloc] init];
    autoreleaseRecorder(3);
    [outer drain];
    EXPECT_EQ(deallocatedTags(), (std::vector<int>{3, 2, 1}));

    // Every pool is gone: a new autorelease finds none.
    testing::internal::CaptureStderr();
    DeallocRecorder *stray = [[[DeallocRecorder alloc] initWithTag:4] autorelease];
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    [stray release];
}

TEST_F(AutoreleasePoolTest, AutoreleasesMadeDuringADrainAreDrainedToo) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    [[[AutoreleasingRecorder alloc] initWithTag:1] autorelease];
    autoreleaseRecorder(2);
    [[[AutoreleasingRecorder alloc] initWithTag:3] autorelease];
    [pool drain];
    EXPECT_EQ(deallocatedTags(), (std::vector<int>{3, 103, 2, 1, 101}));
}

TEST_F(AutoreleasePoolTest, WithoutAPoolAutoreleaseLeaksAndSaysSo) {
    DeallocRecorder *object = [[DeallocRecorder alloc] initWithTag:1];
    testing::internal::CaptureStderr();
    EXPECT_EQ([object autorelease], object);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("DeallocRecorder"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // The reference was kept, not dropped.
    EXPECT_TRUE(deallocatedTags().empty());
    [object release];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{1});
}

TEST_F(AutoreleasePoolTest, PoolsBelongToTheThreadThatOpenedThem) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    DeallocRecorder *fromOtherThread = [[DeallocRecorder alloc] initWithTag:1];
    std::string saidOnOtherThread;
    std::thread([&] {
        testing::internal::CaptureStderr();
        // Lands in no pool: this thread has none of its own.
        [fromOtherThread autorelease];
        // Not open on this thread: left alone.
        [pool drain];
        saidOnOtherThread = testing::internal::GetCapturedStderr();
    }).join();
    EXPECT_EQ(std::count(saidOnOtherThread.begin(), saidOnOtherThread.end(), '\n'), 2)
        << saidOnOtherThread;

    autoreleaseRecorder(2);
    [pool drain];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{2});
    [fromOtherThread release];
    EXPECT_EQ(deallocatedTags(), (std::vector<int>{2, 1}));
}

} // namespace
