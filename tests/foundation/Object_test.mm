// The root class: reference counting, class queries, description, and messages that
// cannot be answered.
#include "TestObjects.h"

#include <gtest/gtest.h>
#include <objc/runtime.h>
#include <string>
#include <thread>
#include <vector>

@protocol BaseAbility <NSObject>
@end

@protocol DerivedAbility <BaseAbility>
@end

@protocol UnrelatedAbility
@end

@interface AbleRecorder : DeallocRecorder <DerivedAbility>
@end

@implementation AbleRecorder
@end

@interface AbleRecorderSubclass : AbleRecorder
@end

@implementation AbleRecorderSubclass
@end

// Declared so that the tests can send them; nothing implements them.
@interface NSObject (NeverImplemented)
- (id)neverImplemented;
+ (id)neverImplementedEither;
@end

namespace {

class ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override { deallocatedTags().clear(); }
};

TEST_F(ObjectTest, LastReleaseDeallocsExactlyOnce) {
    DeallocRecorder *object = [[DeallocRecorder alloc] initWithTag:1];
    EXPECT_EQ([object retainCount], 1u);
    EXPECT_EQ([object retain], object);
    [object retain];
    EXPECT_EQ([object retainCount], 3u);

    [object release];
    [object release];
    EXPECT_TRUE(deallocatedTags().empty());
    EXPECT_EQ([object retainCount], 1u);

    [object release];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{1});
}

TEST_F(ObjectTest, NewIsAllocAndInit) {
    DeallocRecorder *object = [DeallocRecorder new];
    ASSERT_NE(object, nil);
    EXPECT_EQ([object retainCount], 1u);
    [object release];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{0});
}

TEST_F(ObjectTest, ReferencesTakenOnManyThreadsAreAllCounted) {
    DeallocRecorder *object = [[DeallocRecorder alloc] initWithTag:7];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 20000; ++i) {
                [object retain];
                [object release];
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ([object retainCount], 1u);
    EXPECT_TRUE(deallocatedTags().empty());
    [object release];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{7});
}

TEST_F(ObjectTest, ClassObjectsIgnoreReferenceCounting) {
    Class cls = [DeallocRecorder class];
    testing::internal::CaptureStderr();
    EXPECT_EQ([cls retain], cls);
    [cls release];
    [cls release];
    EXPECT_EQ([cls autorelease], cls);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ([cls retainCount], NSUIntegerMax);

    DeallocRecorder *object = [[cls alloc] initWithTag:2];
    EXPECT_EQ([object class], cls);
    [object release];
    EXPECT_EQ(deallocatedTags(), std::vector<int>{2});
}

TEST_F(ObjectTest, KindOfClassFollowsTheSuperclasses) {
    AbleRecorder *object = [[AbleRecorder alloc] initWithTag:0];
    EXPECT_TRUE([object isKindOfClass:[AbleRecorder class]]);
    EXPECT_TRUE([object isKindOfClass:[DeallocRecorder class]]);
    EXPECT_TRUE([object isKindOfClass:[NSObject class]]);
    EXPECT_FALSE([object isKindOfClass:[AbleRecorderSubclass class]]);
    EXPECT_FALSE([object isKindOfClass:[NSView class]]);
    EXPECT_FALSE([object isKindOfClass:Nil]);
    [object release];
}

TEST_F(ObjectTest, RespondsToInheritedButNotForeignSelectors) {
    DeallocRecorder *object = [[DeallocRecorder alloc] initWithTag:0];
    EXPECT_TRUE([object respondsToSelector:@selector(initWithTag:)]);
    EXPECT_TRUE([object respondsToSelector:@selector(retain)]);
    EXPECT_FALSE([object respondsToSelector:@selector(frame)]);
    EXPECT_FALSE([object respondsToSelector:@selector(neverImplemented)]);
    EXPECT_FALSE([object respondsToSelector:nullptr]);
    EXPECT_TRUE([DeallocRecorder respondsToSelector:@selector(alloc)]);
    [object release];
}

TEST_F(ObjectTest, ConformanceCoversSuperclassesAndInheritedProtocols) {
    struct Case {
        Class cls;
        Protocol *protocol;
        const char *protocolName;
        bool conforms;
    };
    const Case cases[] = {
        {[AbleRecorder class], @protocol(DerivedAbility), "DerivedAbility", true},
        {[AbleRecorder class], @protocol(BaseAbility), "BaseAbility", true},
        {[AbleRecorderSubclass class], @protocol(DerivedAbility), "DerivedAbility", true},
        {[AbleRecorderSubclass class], @protocol(BaseAbility), "BaseAbility", true},
        {[DeallocRecorder class], @protocol(NSObject), "NSObject", true},
        {[DeallocRecorder class], @protocol(BaseAbility), "BaseAbility", false},
        // Adopted by no class at all, so never registered with the runtime.
        {[AbleRecorder class], @protocol(UnrelatedAbility), "UnrelatedAbility", false},
        {[AbleRecorder class], nullptr, "nil", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(class_getName(c.cls)) + " / " + c.protocolName);
        EXPECT_EQ([c.cls conformsToProtocol:c.protocol], c.conforms);
        id object = [[c.cls alloc] init];
        EXPECT_EQ([object conformsToProtocol:c.protocol], c.conforms);
        [object release];
    }
}

TEST_F(ObjectTest, DescriptionNamesTheClass) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    DeallocRecorder *object = [[DeallocRecorder alloc] initWithTag:0];
    const std::string description = [[object description] UTF8String];
    EXPECT_EQ(description.rfind("<DeallocRecorder: 0x", 0), 0u) << description;
    EXPECT_STREQ([[DeallocRecorder description] UTF8String], "DeallocRecorder");
    [object release];
    [pool drain];
}

TEST_F(ObjectTest, EqualityIsIdentityUnlessAClassSaysOtherwise) {
    DeallocRecorder *a = [[DeallocRecorder alloc] initWithTag:0];
    DeallocRecorder *b = [[DeallocRecorder alloc] initWithTag:0];
    EXPECT_TRUE([a isEqual:a]);
    EXPECT_FALSE([a isEqual:b]);
    EXPECT_FALSE([a isEqual:nil]);
    EXPECT_NE([a hash], [b hash]);
    [a release];
    [b release];
}

TEST_F(ObjectTest, MessagesToNilAnswerZero) {
    NSView *nothing = nil;
    EXPECT_EQ([nothing retain], nil);
    [nothing release];
    EXPECT_EQ([nothing description], nil);
    EXPECT_FALSE([nothing isOpaque]);
    EXPECT_TRUE(NSEqualRects([nothing frame], NSZeroRect));
}

TEST_F(ObjectTest, UnrecognizedMessagesAnswerNilAndSaySo) {
    DeallocRecorder *object = [[DeallocRecorder alloc] initWithTag:0];
    testing::internal::CaptureStderr();
    EXPECT_EQ([object neverImplemented], nil);
    EXPECT_EQ([DeallocRecorder neverImplementedEither], nil);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("-[DeallocRecorder neverImplemented]"), std::string::npos) << said;
    EXPECT_NE(said.find("+[DeallocRecorder neverImplementedEither]"), std::string::npos) << said;
    [object release];
}

} // namespace
