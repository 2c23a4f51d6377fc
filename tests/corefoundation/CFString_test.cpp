/*
 * Exercises the string functions on UTF-8 text: creation, length, reading back through the direct
 * pointer and through a caller's buffer, equality and type, and the rejection of malformed bytes,
 * null input and other encodings. Literals made with CFSTR are checked to keep one fixed retain
 * count and to compare equal to strings made at run time, and a URL passed where a string is
 * expected is checked to read as an empty string.
 */
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

CFStringRef Make(const char* text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

TEST(CFStringTest, RoundTripsUtf8Text) {
    // Besides the empty string and plain ASCII, each text holds well-formed multi-byte sequences
    // that must survive the round trip unchanged.
    for (const char* text : {"", "plain",
                             "Gr\xc3\xbc\xc3\x9f"
                             "e",
                             "\xe6\x97\xa5\xe6\x9c\xac", "knob \xf0\x9f\x8e\x9b",
                             "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf"}) {
        SCOPED_TRACE(text);
        CFStringRef string = Make(text);
        ASSERT_NE(string, nullptr);
        const size_t length = std::strlen(text);
        // The expected length is the byte count from strlen, so these strings are measured in
        // UTF-8 bytes, and a multi-byte sequence counts once per byte.
        EXPECT_EQ(CFStringGetLength(string), static_cast<CFIndex>(length));
        // The direct pointer must be available for every text, the empty one included.
        EXPECT_STREQ(CFStringGetCStringPtr(string, kCFStringEncodingUTF8), text);
        // The buffer is exactly long enough for the text and its NUL and is prefilled with 'x', so
        // a missing terminator shows up as a mismatch.
        std::vector<char> buffer(length + 1, 'x');
        EXPECT_TRUE(CFStringGetCString(string, buffer.data(), static_cast<CFIndex>(buffer.size()),
                                       kCFStringEncodingUTF8));
        EXPECT_STREQ(buffer.data(), text);
        CFStringRef copy = Make(text);
        EXPECT_TRUE(CFEqual(string, copy));
        EXPECT_EQ(CFGetTypeID(string), CFStringGetTypeID());
        CFRelease(copy);
        CFRelease(string);
    }
}

TEST(CFStringTest, RejectsMalformedUtf8) {
    const char* const malformed[] = {
        "\x80",             // continuation byte with no lead
        "a\xc3",            // sequence cut short
        "\xe2\x82",         // sequence cut short
        "\xc0\xaf",         // overlong '/'
        "\xc1\xbf",         // overlong
        "\xe0\x80\xaf",     // overlong
        "\xf0\x80\x80\xaf", // overlong
        "\xed\xa0\x80",     // surrogate U+D800
        "\xed\xbf\xbf",     // surrogate U+DFFF
        "\xf4\x90\x80\x80", // past U+10FFFF
        "\xf5\x80\x80\x80", // no such lead byte
        "\xc3\x28",         // lead followed by a non-continuation
        "\xe2\x28\xa1",     // second byte not a continuation
        "\xe2\x82\x28",     // third byte not a continuation
        "\xfe",
        "\xff",
    };
    for (const char* text : malformed) {
        // PrintToString escapes the raw bytes, so the trace stays readable when they are not valid
        // text.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        // Each malformed input must give null, not a string with the bad bytes replaced.
        EXPECT_EQ(Make(text), nullptr);
    }
}

TEST(CFStringTest, RejectsNullTextAndOtherEncodings) {
    EXPECT_EQ(Make(nullptr), nullptr);
    // Only UTF-8 is accepted: encoding value 0 fails when creating, when asking for the direct
    // pointer and when copying out.
    constexpr CFStringEncoding kMacRoman = 0;
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "a", kMacRoman), nullptr);
    EXPECT_EQ(CFStringGetCStringPtr(CFSTR("a"), kMacRoman), nullptr);
    char buffer[4];
    EXPECT_FALSE(CFStringGetCString(CFSTR("a"), buffer, sizeof buffer, kMacRoman));
}

TEST(CFStringTest, GetCStringFailsOnATooSmallBufferAndLeavesItTerminated) {
    CFStringRef string = Make("abcd");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // "abcd" needs 5 bytes with its NUL, so a size of 4 fails and 5 succeeds; even on failure the
    // first byte is set to NUL, so the buffer reads as empty rather than as the stale 'x' bytes.
    EXPECT_FALSE(CFStringGetCString(string, buffer, 4, kCFStringEncodingUTF8)); // no room for NUL
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(CFStringGetCString(string, buffer, 5, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "abcd");
    // A size of zero, a null buffer or a null string each give false without a crash.
    EXPECT_FALSE(CFStringGetCString(string, buffer, 0, kCFStringEncodingUTF8));
    EXPECT_FALSE(CFStringGetCString(string, nullptr, 8, kCFStringEncodingUTF8));
    EXPECT_FALSE(CFStringGetCString(nullptr, buffer, 8, kCFStringEncodingUTF8));
    CFRelease(string);
}

TEST(CFStringTest, LiteralsAreImmortalAndCompareByContents) {
    CFStringRef literal = CFSTR("volume");
    const CFIndex count = CFGetRetainCount(literal);
    // A literal reports LONG_MAX as its count, and neither retain nor release moves it, so the
    // three extra releases below leave it intact.
    EXPECT_EQ(count, LONG_MAX);
    EXPECT_EQ(CFRetain(literal), literal);
    for (int i = 0; i < 3; ++i)
        CFRelease(literal);
    EXPECT_EQ(CFGetRetainCount(literal), count);
    EXPECT_STREQ(CFStringGetCStringPtr(literal, kCFStringEncodingUTF8), "volume");
    EXPECT_EQ(CFStringGetLength(literal), 6);

    CFStringRef made = Make("volume");
    EXPECT_TRUE(CFEqual(literal, made));
    EXPECT_TRUE(CFEqual(made, literal));
    // Comparison is exact: a prefix or a change of case is unequal.
    EXPECT_FALSE(CFEqual(literal, CFSTR("volum")));
    EXPECT_FALSE(CFEqual(literal, CFSTR("Volume")));
    EXPECT_EQ(CFGetTypeID(literal), CFStringGetTypeID());
    CFRelease(made);
}

TEST(CFStringTest, NonAsciiLiteralsReadAsUtf8) {
    // clang stores these as UTF-16; they must read like any other string.
    CFStringRef literal = CFSTR("Gr\u00fc\u00dfe \U0001F39B");
    CFStringRef made = Make("Gr\xc3\xbc\xc3\x9f"
                            "e \xf0\x9f\x8e\x9b");
    EXPECT_STREQ(CFStringGetCStringPtr(literal, kCFStringEncodingUTF8),
                 CFStringGetCStringPtr(made, kCFStringEncodingUTF8));
    EXPECT_EQ(CFStringGetLength(literal), CFStringGetLength(made));
    EXPECT_TRUE(CFEqual(literal, made));
    char buffer[32];
    EXPECT_TRUE(CFStringGetCString(literal, buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, CFStringGetCStringPtr(made, kCFStringEncodingUTF8));
    CFRelease(made);
}

TEST(CFStringTest, OtherObjectsAreNoStrings) {
    const char path[] = "/tmp";
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path), 4, true);
    // The URL is passed to the string functions on purpose; they must check the type and answer as
    // for an empty string instead of reading the URL as string data.
    const auto notAString = reinterpret_cast<CFStringRef>(url);
    EXPECT_EQ(CFStringGetLength(notAString), 0);
    EXPECT_EQ(CFStringGetCStringPtr(notAString, kCFStringEncodingUTF8), nullptr);
    char buffer[8];
    EXPECT_FALSE(CFStringGetCString(notAString, buffer, sizeof buffer, kCFStringEncodingUTF8));
    // A null string also has length 0.
    EXPECT_EQ(CFStringGetLength(nullptr), 0);
    CFRelease(url);
}

} // namespace
