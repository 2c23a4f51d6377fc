// Strings: literals, copies, UTF-8 lengths, equality and hashing.
#include "TestObjects.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class StringTest : public ::testing::Test {
  protected:
    void SetUp() override { pool_ = [[NSAutoreleasePool alloc] init]; }
    void TearDown() override { [pool_ drain]; }

  private:
    NSAutoreleasePool *pool_ = nil;
};

TEST(StringLiteralTest, IsImmortal) {
    NSString *literal = @"fixed";
    EXPECT_EQ([literal class], [NSConstantString class]);
    EXPECT_EQ([literal retainCount], NSUIntegerMax);
    [literal release];
    [literal release];
    [literal release];
    // No pool is open: an ordinary object would leak and say so.
    testing::internal::CaptureStderr();
    EXPECT_EQ([literal autorelease], literal);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ([literal UTF8String], "fixed");
    EXPECT_EQ([literal length], 5u);
}

TEST_F(StringTest, MadeStringsOwnACopyOfTheirBytes) {
    char text[] = "mutable";
    NSString *string = [[NSString alloc] initWithUTF8String:text];
    text[0] = 'X';
    EXPECT_STREQ([string UTF8String], "mutable");
    EXPECT_EQ([string retainCount], 1u);
    [string release];
}

TEST_F(StringTest, NullTextMakesNoString) {
    EXPECT_EQ([NSString stringWithUTF8String:nullptr], nil);
    EXPECT_EQ([[NSString alloc] initWithUTF8String:nullptr], nil);
}

TEST_F(StringTest, EmptyStringFromInit) {
    NSString *empty = [[NSString alloc] init];
    EXPECT_STREQ([empty UTF8String], "");
    EXPECT_EQ([empty length], 0u);
    EXPECT_TRUE([empty isEqual:@""]);
    [empty release];
}

TEST_F(StringTest, LengthCountsUtf8Bytes) {
    struct Case {
        const char *text;
        NSUInteger length;
    };
    const Case cases[] = {{"", 0}, {"abc", 3}, {"\xC3\xA9", 2}, {"\xE6\x97\xA5\xE6\x9C\xAC", 6}};
    for (const Case &c : cases) {
        EXPECT_EQ([[NSString stringWithUTF8String:c.text] length], c.length) << c.text;
    }
    EXPECT_EQ([@"é" length], 2u);
}

TEST_F(StringTest, EqualStringsHashAlikeWhateverTheirClass) {
    struct Case {
        const char *a;
        const char *b;
        bool equal;
    };
    const Case cases[] = {
        {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
        {"", "", true},       {"", "a", false},      {"\xC3\xA9", "\xC3\xA9", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        NSString *a = [NSString stringWithUTF8String:c.a];
        NSString *b = [NSString stringWithUTF8String:c.b];
        EXPECT_EQ([a isEqualToString:b], c.equal);
        EXPECT_EQ([a isEqual:b], c.equal);
        EXPECT_EQ([b isEqual:a], c.equal);
        if (c.equal) {
            EXPECT_EQ([a hash], [b hash]);
        }
    }
    NSString *made = [NSString stringWithUTF8String:"abc"];
    EXPECT_TRUE([@"abc" isEqual:made]);
    EXPECT_TRUE([made isEqual:@"abc"]);
    EXPECT_EQ([@"abc" hash], [made hash]);
}

TEST_F(StringTest, NeverEqualToNilOrToOtherKindsOfObject) {
    DeallocRecorder *other = [[DeallocRecorder alloc] initWithTag:0];
    EXPECT_FALSE([@"x" isEqualToString:nil]);
    EXPECT_FALSE([@"x" isEqual:nil]);
    EXPECT_FALSE([@"x" isEqual:other]);
    [other release];
}

TEST_F(StringTest, DescriptionIsTheStringItself) {
    NSString *string = [NSString stringWithUTF8String:"self"];
    EXPECT_EQ([string description], string);
    NSString *literal = @"literal";
    EXPECT_EQ([literal description], literal);
}

} // namespace
