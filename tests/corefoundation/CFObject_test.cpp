// Reference counting, equality and type identity, which every object type shares.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Builds a file URL, not marked as a directory, from the whole string; the caller owns the result
// and must release it.
CFURLRef MakeURL(const std::string& path) {
    return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault,
                                                   reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), false);
}

TEST(CFObjectTest, RetainAndReleaseCountReferences) {
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "x", kCFStringEncodingUTF8);
    // A Create function hands back one reference, each CFRetain adds one and each CFRelease takes
    // one away: 1, then 2, then 1, and the last release frees the string.
    EXPECT_EQ(CFGetRetainCount(string), 1);
    EXPECT_EQ(CFRetain(string), string);
    EXPECT_EQ(CFGetRetainCount(string), 2);
    CFRelease(string);
    EXPECT_EQ(CFGetRetainCount(string), 1);
    CFRelease(string);
}

// NULL where an object is needed is a fault in the caller; carrying on would hide it.
TEST(CFObjectDeathTest, NullStopsTheProcessWithAMessage) {
    // In the threadsafe style the death test's child re-runs the test program up to this test
    // instead of only forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second argument is a pattern that the dying process's stderr must match.
    EXPECT_DEATH(CFRetain(nullptr), "CFRetain called with NULL");
    EXPECT_DEATH(CFRelease(nullptr), "CFRelease called with NULL");
    EXPECT_DEATH(CFGetRetainCount(nullptr), "CFGetRetainCount called with NULL");
    EXPECT_DEATH(CFEqual(CFSTR("a"), nullptr), "CFEqual called with NULL");
    EXPECT_DEATH(CFEqual(nullptr, CFSTR("a")), "CFEqual called with NULL");
    // Asking for the type of nothing is no fault.
    EXPECT_EQ(CFGetTypeID(nullptr), 0u);
}

TEST(CFObjectTest, ReferencesMayBeTakenAndDroppedOnAnyThread) {
    CFStringRef string =
        CFStringCreateWithCString(kCFAllocatorDefault, "shared", kCFStringEncodingUTF8);
    std::vector<std::thread> threads;
    // Four threads each take and drop 50,000 references on the one string at once; any lost update
    // would leave the final count away from 1.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([string] {
            for (int i = 0; i < 50'000; ++i) {
                CFRetain(string);
                CFRelease(string);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CFGetRetainCount(string), 1);
    // The last reference may go on another thread too.
    std::thread([string] { CFRelease(string); }).join();
}

TEST(CFObjectTest, EqualityNeedsTheSameTypeAndEqualContents) {
    CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, "/a", kCFStringEncodingUTF8);
    CFURLRef url = MakeURL("/a");
    CFURLRef sameURL = MakeURL("/a");
    EXPECT_TRUE(CFEqual(url, sameURL));
    // A string and a URL built from the same text "/a" are unequal in both argument orders,
    // because equality first needs the same type.
    EXPECT_FALSE(CFEqual(path, url));
    EXPECT_FALSE(CFEqual(url, path));
    EXPECT_EQ(CFGetTypeID(path), CFStringGetTypeID());
    EXPECT_EQ(CFGetTypeID(url), CFURLGetTypeID());
    EXPECT_EQ(CFGetTypeID(CFRunLoopGetCurrent()), CFRunLoopGetTypeID());
    EXPECT_NE(CFStringGetTypeID(), CFURLGetTypeID());
    EXPECT_NE(CFRunLoopGetTypeID(), CFRunLoopTimerGetTypeID());
    CFRelease(path);
    CFRelease(url);
    CFRelease(sameURL);
}

} // namespace
