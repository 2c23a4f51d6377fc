/*
 * Checks file URLs made from raw path bytes: the path they give back, how trailing slashes and an
 * explicit length are handled, which inputs are rejected, how large the output buffer must be, and
 * when two URLs count as equal.
 */
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CFURLRef MakeURL(const std::string& path, bool isDirectory = false) {
    return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault,
                                                   reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), isDirectory);
}

// Copies the path out through a 256-byte buffer, enough for these paths; a failure shows as
// "<failed>", which no expected path can match.
std::string PathOf(CFURLRef url) {
    std::vector<UInt8> buffer(256);
    if (!CFURLGetFileSystemRepresentation(url, true, buffer.data(),
                                          static_cast<CFIndex>(buffer.size())))
        return "<failed>";
    return reinterpret_cast<const char*>(buffer.data());
}

TEST(CFURLTest, GivesBackThePathItWasMadeFrom) {
    struct Case {
        std::string given;
        bool isDirectory;
        std::string expected;
    };
    // Paths keep spaces and non-ASCII bytes unchanged; a trailing slash is dropped, and "//"
    // collapses to "/".
    const Case cases[] = {
        {"/Library/Audio/Plug-Ins/Components/Synth.component", true,
         "/Library/Audio/Plug-Ins/Components/Synth.component"},
        {"/tmp/with space/\xc3\xbc.txt", false, "/tmp/with space/\xc3\xbc.txt"},
        {"relative/path", false, "relative/path"},
        {"/", true, "/"},
        {"/tmp/dir/", true, "/tmp/dir"}, // the trailing slash is not part of the path
        {"//", true, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CFURLRef url = MakeURL(c.given, c.isDirectory);
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(PathOf(url), c.expected);
        EXPECT_EQ(CFGetTypeID(url), CFURLGetTypeID());
        CFRelease(url);
    }
}

// The length is taken as given and no NUL is searched for: 4 of the 11 bytes give "/tmp".
TEST(CFURLTest, OnlyTheGivenLengthOfThePathCounts) {
    const char path[] = "/tmp/abcdef";
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path), 4, true);
    EXPECT_EQ(PathOf(url), "/tmp");
    CFRelease(url);
}

// Null bytes, an empty path, a NUL inside the given length and a negative length all give null; -1
// is not taken as a request to measure the text.
TEST(CFURLTest, RejectsNullEmptyAndNulContainingPaths) {
    EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, nullptr, 4, false),
              nullptr);
    EXPECT_EQ(MakeURL(""), nullptr);
    EXPECT_EQ(MakeURL(std::string("/tmp\0/x", 7)), nullptr);
    const UInt8 path[] = "/tmp";
    EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, path, -1, false),
              nullptr);
}

TEST(CFURLTest, GetFileSystemRepresentationFailsOnATooSmallBuffer) {
    CFURLRef url = MakeURL("/tmp/x");
    UInt8 buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    // "/tmp/x" is 6 bytes and needs 7 with its NUL, so a size of 6 fails but still writes a NUL at
    // the start.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, buffer, 6)); // no room for NUL
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, 7));
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "/tmp/x");
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, nullptr, 8));
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(nullptr, true, buffer, 8));
    // A string passed as a URL is refused instead of being read as one.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(reinterpret_cast<CFURLRef>(CFSTR("/tmp/x")), true,
                                                  buffer, 8));
    CFRelease(url);
}

TEST(CFURLTest, EqualURLsShareThePathAndTheDirectoryFlag) {
    CFURLRef dir = MakeURL("/a/b", true);
    CFURLRef dirWithSlash = MakeURL("/a/b/", true);
    CFURLRef file = MakeURL("/a/b", false);
    CFURLRef other = MakeURL("/a/c", true);
    // The trailing slash makes no difference between dir and dirWithSlash, but the directory flag
    // does: the same path marked as a file is unequal.
    EXPECT_TRUE(CFEqual(dir, dirWithSlash));
    EXPECT_FALSE(CFEqual(dir, file));
    EXPECT_FALSE(CFEqual(dir, other));
    for (CFURLRef url : {dir, dirWithSlash, file, other})
        CFRelease(url);
}

} // namespace
