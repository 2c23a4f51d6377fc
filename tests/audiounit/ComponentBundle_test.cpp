/*
 * Tests AUWrapRegisterComponentBundle, which reads a component bundle's Resources/Info.plist,
 * loads the executable it names, and registers one AudioComponent for each AudioComponents entry.
 * Good bundles are checked for descriptions, names, versions, working code and idempotent
 * re-registration. BrokenBundleTest builds bundles in a fresh temporary folder from XML or binary
 * property lists and from chosen executables. Each fault must produce a specific status and error
 * line, a null first component, and no registered components. Later tests cover plists built to
 * mislead the reader, paths that are not bundles, and error text cut to fit a small buffer.
 */
#include "BinaryPropertyList.h"
#include "ComponentSearch.h"
#include "FourCharCode.h"

#include <AUWrapPlatform/ComponentBundle.h>
#include <AudioUnit/AudioUnit.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// This must match the manufacturer the test effect bundle declares for its components.
constexpr OSType kTestEffectMaker = fourCharCode("AUWt");

// Returns an empty string if the name cannot be copied; the copied name is released here because
// Copy hands ownership to the caller.
std::string nameOf(AudioComponent component) {
    CFStringRef name = nullptr;
    if (AudioComponentCopyName(component, &name) != noErr || name == nullptr) {
        return {};
    }
    std::string text = CFStringGetCStringPtr(name, kCFStringEncodingUTF8);
    CFRelease(name);
    return text;
}

TEST(ComponentBundleTest, RegistersEveryComponentTheBundleDescribes) {
    AudioComponent first = nullptr;
    // Seeding the buffer shows that a successful call actively writes an empty string into it.
    char error[256] = "untouched";
    ASSERT_EQ(AUWrapRegisterComponentBundle(TEST_EFFECT_BUNDLE, &first, error, sizeof(error)),
              noErr)
        << error;
    EXPECT_STREQ(error, "");

    // Zeros match any type, subtype and flags, so this finds every component with the test maker,
    // in registration order; the first one must be the one reported back.
    const std::vector<AudioComponent> registered = findAll({0, 0, kTestEffectMaker, 0, 0});
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0], first);

    struct Expected {
        OSType subtype;
        const char* name;
        UInt32 version;
    };
    const Expected expected[] = {{fourCharCode("Tst1"), "AUWrap Tests: Test Effect", 0x00010002},
                                 {fourCharCode("Tst2"), "AUWrap Tests: Second Effect", 3}};
    for (size_t i = 0; i < registered.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        AudioComponentDescription description{};
        UInt32 version = 0;
        ASSERT_EQ(AudioComponentGetDescription(registered[i], &description), noErr);
        EXPECT_EQ(description.componentType, kAudioUnitType_Effect);
        EXPECT_EQ(description.componentSubType, expected[i].subtype);
        EXPECT_EQ(description.componentManufacturer, kTestEffectMaker);
        EXPECT_EQ(nameOf(registered[i]), expected[i].name);
        ASSERT_EQ(AudioComponentGetVersion(registered[i], &version), noErr);
        EXPECT_EQ(version, expected[i].version);
    }
}

TEST(ComponentBundleTest, ItsComponentsRunTheBundlesCode) {
    AudioComponent first = nullptr;
    // The error buffer is optional: a null pointer with size 0 is accepted.
    ASSERT_EQ(AUWrapRegisterComponentBundle(TEST_EFFECT_BUNDLE, &first, nullptr, 0), noErr);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(first, &unit), noErr);
    UInt32 answer = 0;
    UInt32 size = sizeof(answer);
    // The bundle's own code answers this property with 7, so getting 7 back shows the registered
    // factory runs code loaded from the bundle.
    EXPECT_EQ(AudioUnitGetProperty(unit, 5000, kAudioUnitScope_Global, 0, &answer, &size), noErr);
    EXPECT_EQ(answer, 7u);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

TEST(ComponentBundleTest, RegisteringAgainChangesNothing) {
    AudioComponent first = nullptr;
    AudioComponent again = nullptr;
    ASSERT_EQ(AUWrapRegisterComponentBundle(TEST_EFFECT_BUNDLE, &first, nullptr, 0), noErr);
    // The same folder with a trailing slash yields the same first component and adds no new ones;
    // the count stays at 2.
    ASSERT_EQ(AUWrapRegisterComponentBundle(TEST_EFFECT_BUNDLE "/", &again, nullptr, 0), noErr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(findAll({0, 0, kTestEffectMaker, 0, 0}).size(), 2u);
}

// One dictionary of the AudioComponents array; each field is the XML of its value, and an
// empty field leaves its key out.
struct Entry {
    // The defaults form a valid entry under the Brkn maker, so each case below changes a single
    // field to break it.
    std::string type = "<string>aufx</string>";
    std::string subtype = "<string>Brk1</string>";
    std::string manufacturer = "<string>Brkn</string>";
    std::string name = "<string>Broken: Effect</string>";
    std::string version = "<integer>1</integer>";
    // The name of a symbol that must be found in the bundle's own executable.
    std::string factoryFunction = "<string>TestEffectFactory</string>";

    // Keys are written in a fixed order, and values are pasted in as raw XML, so a field can also
    // carry malformed or non-string content.
    std::string xml() const {
        std::string text = "<dict>";
        const std::pair<const char*, const std::string*> fields[] = {
            {"type", &type}, {"subtype", &subtype}, {"manufacturer", &manufacturer},
            {"name", &name}, {"version", &version}, {"factoryFunction", &factoryFunction}};
        for (const auto& [key, value] : fields) {
            if (!value->empty()) {
                text += std::string("<key>") + key + "</key>" + *value;
            }
        }
        return text + "</dict>";
    }
};

constexpr OSType kBrokenMaker = fourCharCode("Brkn");

// An empty executable string leaves out CFBundleExecutable entirely; `entries` is inserted as raw
// XML between the keys.
std::string infoPlist(const std::string& entries,
                      const std::string& executable = "<string>Broken</string>") {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    if (!executable.empty()) {
        text += "<key>CFBundleExecutable</key>" + executable;
    }
    return text + entries + "</dict></plist>";
}

std::string components(const std::vector<Entry>& entries) {
    std::string text = "<key>AudioComponents</key><array>";
    for (const Entry& entry : entries) {
        text += entry.xml();
    }
    return text + "</array>";
}

class BrokenBundleTest : public testing::Test {
protected:
    // none writes no binary, notALibrary writes a shell script, testEffect links to the real test
    // effect, and cutShort copies it truncated to 4096 bytes.
    enum class Executable { none, notALibrary, testEffect, cutShort };

    void SetUp() override {
        // mkdtemp replaces the Xs in place inside the string's buffer, so each test gets a fresh
        // root, which TearDown removes.
        std::string pattern = (fs::temp_directory_path() / "auwrap-bundles-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Lays out a bundle folder; a null plist leaves Info.plist out.
    std::string makeBundle(const std::string& name, const std::optional<std::string>& plist,
                           Executable executable) {
        const fs::path bundle = root_ / name;
        fs::create_directories(bundle / "Resources");
        if (plist) {
            std::ofstream(bundle / "Resources" / "Info.plist") << *plist;
        }
        // The binary is always named Broken, which matches the default CFBundleExecutable written
        // by infoPlist.
        const fs::path binary = bundle / "Broken";
        if (executable == Executable::notALibrary) {
            std::ofstream(binary) << "#!/bin/sh\n";
        } else if (executable == Executable::testEffect) {
            fs::create_symlink(TEST_EFFECT_EXECUTABLE, binary);
        } else if (executable == Executable::cutShort) {
            fs::copy_file(TEST_EFFECT_EXECUTABLE, binary);
            fs::resize_file(binary, 4096);
        }
        return bundle.string();
    }

    fs::path root_;
};

TEST_F(BrokenBundleTest, EachFaultIsNamedAndRegistersNothing) {
    Entry shortCode;
    shortCode.subtype = "<string>abc</string>";
    Entry longCode;
    longCode.type = "<string>aufxx</string>";
    Entry nonAsciiCode;
    nonAsciiCode.manufacturer = "<string>Br\xc3\xa9</string>";
    Entry noName;
    noName.name.clear();
    Entry textVersion;
    textVersion.version = "<string>1</string>";
    Entry negativeVersion;
    negativeVersion.version = "<integer>-1</integer>";
    Entry noFactory;
    noFactory.factoryFunction.clear();
    Entry cLibraryFactory;
    // abort is resolvable in the process but is not defined by the bundle's executable, so the
    // lookup must stay inside the bundle's binary.
    cLibraryFactory.factoryFunction = "<string>abort</string>";
    Entry dataFactory;
    // environ names data rather than a function, and must be refused as a factory.
    dataFactory.factoryFunction = "<string>environ</string>";
    Entry longName;
    // 1025 bytes, one over the 1024-byte limit in the expected message.
    longName.name = "<string>" + std::string(1025, 'n') + "</string>";
    Entry unknownFactory;
    unknownFactory.subtype = "<string>Brk2</string>";
    unknownFactory.factoryFunction = "<string>NoSuchFactory</string>";
    const Entry good;

    using testing::Eq;
    using testing::StartsWith;
    // Error lines name the failing entry by its index; cases that put `good` first check that the
    // index points at the second entry.
    const std::string item0 = "Info.plist: AudioComponents[0]";
    const std::string item1 = "Info.plist: AudioComponents[1]";
    struct Case {
        const char* name;
        std::optional<std::string> plist;
        Executable executable;
        OSStatus status;
        // Given the bundle's path, what the error line must be.
        std::function<testing::Matcher<std::string>(const std::string&)> message;
    };
    const Case cases[] = {
        {"no Info.plist", std::nullopt, Executable::testEffect, kAudio_FileNotFoundError,
         [](const std::string& b) { return Eq("no Info.plist: " + b + "/Resources/Info.plist"); }},
        {"malformed XML", "<plist><dict>", Executable::testEffect, kAudioUnitErr_InvalidFile,
         [](const std::string&) { return StartsWith("unreadable Info.plist: "); }},
        {"no executable", infoPlist(components({good}), ""), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [](const std::string&) { return Eq("Info.plist: no 'CFBundleExecutable' string"); }},
        {"no AudioComponents", infoPlist(""), Executable::testEffect, kAudioUnitErr_InvalidFile,
         [](const std::string&) { return Eq("Info.plist: no AudioComponents"); }},
        {"empty AudioComponents", infoPlist(components({})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [](const std::string&) { return Eq("Info.plist: no AudioComponents"); }},
        {"item not a dictionary",
         infoPlist("<key>AudioComponents</key><array><string>aufx</string></array>"),
         Executable::testEffect, kAudioUnitErr_InvalidFile,
         [&](const std::string&) { return Eq(item0 + " is not a dictionary"); }},
        {"short code after a good item", infoPlist(components({good, shortCode})),
         Executable::testEffect, kAudioUnitErr_InvalidFile,
         [&](const std::string&) {
             return Eq(item1 + ": 'subtype' is not a four-character code: \"abc\"");
         }},
        {"long code", infoPlist(components({longCode})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [&](const std::string&) {
             return Eq(item0 + ": 'type' is not a four-character code: \"aufxx\"");
         }},
        {"non-ASCII code", infoPlist(components({nonAsciiCode})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [&](const std::string&) {
             // Bytes outside ASCII are shown as \x escapes in the message, hence the doubled
             // backslashes.
             return Eq(item0 + ": 'manufacturer' is not a four-character code: \"Br\\xc3\\xa9\"");
         }},
        {"no name", infoPlist(components({noName})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [&](const std::string&) { return Eq(item0 + ": no 'name' string"); }},
        {"version as text", infoPlist(components({textVersion})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [&](const std::string&) {
             // Both the string-typed and the negative version fail with this same message,
             // covering the type check and the range check.
             return Eq(item0 + ": no 'version' integer from 0 to 4294967295");
         }},
        {"negative version", infoPlist(components({negativeVersion})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [&](const std::string&) {
             return Eq(item0 + ": no 'version' integer from 0 to 4294967295");
         }},
        {"no factory", infoPlist(components({noFactory})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [&](const std::string&) { return Eq(item0 + ": no 'factoryFunction' string"); }},
        {"executable missing", infoPlist(components({good})), Executable::none,
         kAudioUnitErr_InvalidFile,
         [](const std::string& b) { return StartsWith("cannot load " + b + "/Broken: "); }},
        {"executable not a library", infoPlist(components({good})), Executable::notALibrary,
         kAudioUnitErr_InvalidFile,
         [](const std::string& b) { return StartsWith("cannot load " + b + "/Broken: "); }},
        {"unknown factory after a good item", infoPlist(components({good, unknownFactory})),
         Executable::testEffect, kAudioUnitErr_InvalidFile,
         [](const std::string& b) {
             return Eq("no factory function 'NoSuchFactory' in " + b + "/Broken");
         }},
        {"executable outside the bundle",
         infoPlist(components({good}), "<string>../../x/Broken</string>"), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [](const std::string&) {
             return Eq("Info.plist: 'CFBundleExecutable' must name a file in the bundle's own "
                       "folder: \"../../x/Broken\"");
         }},
        {"executable cut short", infoPlist(components({good})), Executable::cutShort,
         kAudioUnitErr_InvalidFile,
         [](const std::string& b) {
             return StartsWith("cannot load " + b + "/Broken: cut short: ");
         }},
        {"factory from the C library", infoPlist(components({cLibraryFactory})),
         Executable::testEffect, kAudioUnitErr_InvalidFile,
         [](const std::string& b) {
             return Eq("no factory function 'abort' in " + b + "/Broken");
         }},
        {"factory is data", infoPlist(components({dataFactory})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [](const std::string& b) {
             return Eq("no factory function 'environ' in " + b + "/Broken");
         }},
        {"name too long", infoPlist(components({longName})), Executable::testEffect,
         kAudioUnitErr_InvalidFile,
         [&](const std::string&) { return Eq(item0 + ": 'name' is longer than 1024 bytes"); }},
        {"too many components", infoPlist(components(std::vector<Entry>(257, good))),
         Executable::testEffect, kAudioUnitErr_InvalidFile,
         [](const std::string&) { return Eq("Info.plist: more than 256 AudioComponents"); }},
        {"Info.plist over a megabyte",
         infoPlist(components({good}) + "<key>Padding</key><string>" + std::string(1 << 20, 'x') +
                   "</string>"),
         Executable::testEffect, kAudioUnitErr_InvalidFile,
         [](const std::string&) { return Eq("unreadable Info.plist: larger than 1048576 bytes"); }},
    };

    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle =
            makeBundle("case" + std::to_string(row++) + ".component", c.plist, c.executable);
        // Any non-null value works; the check below proves that failure writes nullptr into it.
        AudioComponent first = reinterpret_cast<AudioComponent>(this);
        char error[512] = "untouched";
        EXPECT_EQ(AUWrapRegisterComponentBundle(bundle.c_str(), &first, error, sizeof(error)),
                  c.status);
        EXPECT_THAT(std::string(error), c.message(bundle));
        EXPECT_EQ(first, nullptr);
    }
    // No Brkn component may exist afterwards, not even the valid first entry of the mixed cases,
    // so registration is all or nothing.
    EXPECT_THAT(findAll({0, 0, kBrokenMaker, 0, 0}), testing::IsEmpty());
}

TEST_F(BrokenBundleTest, ABinaryPropertyListServesAsWellAsXml) {
    Entry entry;
    entry.subtype = "<string>Bin1</string>";
    const std::string binary = binaryPropertyList(infoPlist(components({entry})));
    // Binary property lists begin with the "bplist" magic; this guards that the conversion worked.
    ASSERT_EQ(binary.compare(0, 6, "bplist"), 0);
    const std::string bundle = makeBundle("Binary.component", binary, Executable::testEffect);
    AudioComponent first = nullptr;
    char error[256] = "untouched";
    ASSERT_EQ(AUWrapRegisterComponentBundle(bundle.c_str(), &first, error, sizeof(error)), noErr)
        << error;
    AudioComponentDescription description{};
    ASSERT_EQ(AudioComponentGetDescription(first, &description), noErr);
    EXPECT_EQ(description.componentSubType, fourCharCode("Bin1"));
    EXPECT_EQ(nameOf(first), "Broken: Effect");
}

// Property lists that GNUstep's reader takes badly: a binary one whose lengths and offsets
// point past its end (the reader would read there), and text with a NUL in it (the name
// would end there; in XML a NUL is not well formed, so the list is binary).
TEST_F(BrokenBundleTest, PropertyListsMadeToMisleadTheReaderAreRefused) {
    const std::string binary = binaryPropertyList(infoPlist(components({Entry{}})));
    ASSERT_EQ(binary.compare(0, 6, "bplist"), 0);
    std::string objectCountPastItsEnd = binary;
    // One byte near the end is changed so that, as the first case's message expects, the offset
    // table no longer lies inside the list.
    objectCountPastItsEnd[objectCountPastItsEnd.size() - 17] = '\x7f';
    std::string stringPastItsEnd = binary;
    const size_t factory = stringPastItsEnd.find("TestEffectFactory");
    ASSERT_NE(factory, std::string::npos);
    // Checks that the bytes just before the factory string are the form the assert message names,
    // so the edit below changes only that string's length.
    ASSERT_EQ(stringPastItsEnd.compare(factory - 3, 2, "\x5f\x10"), 0) << "a long ASCII string";
    stringPastItsEnd[factory - 2] = '\x13'; // its length, read as eight bytes

    Entry nameWithNul;
    // The explicit length keeps the leading NUL, which the const char* constructor would stop at.
    nameWithNul.name = std::string("\0<string>Broken</string>", 25);
    struct Case {
        const char* what;
        std::string plist;
        const char* message;
    };
    const Case cases[] = {
        {"binary, object count past its end", objectCountPastItsEnd,
         "unreadable Info.plist: binary property list: its offset table lies outside it"},
        {"binary, string past its end", stringPastItsEnd,
         "unreadable Info.plist: binary property list: an object runs past its end"},
        {"text with a NUL", binaryPropertyList(infoPlist(components({nameWithNul}))),
         "Info.plist: AudioComponents[0]: 'name' holds a NUL character"},
        // GNUstep's reader takes these six bytes for its own serialised format and fills
        // gigabytes for them.
        {"another format", std::string("\0\x06:\xff/>", 6),
         "unreadable Info.plist: neither an XML nor a binary property list"},
        {"the text format of old", "{ CFBundleExecutable = Broken; }",
         "unreadable Info.plist: neither an XML nor a binary property list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bundle =
            makeBundle(std::string(c.what) + ".component", c.plist, Executable::testEffect);
        char error[512] = "untouched";
        // The first-component output is optional and may be nullptr.
        EXPECT_EQ(AUWrapRegisterComponentBundle(bundle.c_str(), nullptr, error, sizeof(error)),
                  kAudioUnitErr_InvalidFile);
        EXPECT_EQ(std::string(error), c.message);
    }
}

TEST_F(BrokenBundleTest, WhatIsNotABundleAtAll) {
    const std::string missing = (root_ / "Missing.component").string();
    char error[256] = "untouched";
    EXPECT_EQ(AUWrapRegisterComponentBundle(missing.c_str(), nullptr, error, sizeof(error)),
              kAudio_FileNotFoundError);
    EXPECT_EQ(std::string(error), "no such folder: " + missing);

    // A null path is a parameter error and gets its own message; an empty path is also refused,
    // here with no error buffer at all.
    EXPECT_EQ(AUWrapRegisterComponentBundle(nullptr, nullptr, error, sizeof(error)),
              kAudio_ParamError);
    EXPECT_STREQ(error, "no bundle path given");
    EXPECT_EQ(AUWrapRegisterComponentBundle("", nullptr, nullptr, 0), kAudio_ParamError);

    // PATH_MAX letters plus the slash and suffix go past PATH_MAX, so the call must refuse the
    // path rather than try to open it.
    const std::string tooLong = "/" + std::string(PATH_MAX, 'p') + ".component";
    EXPECT_EQ(AUWrapRegisterComponentBundle(tooLong.c_str(), nullptr, error, sizeof(error)),
              kAudio_FileNotFoundError);
    EXPECT_THAT(std::string(error), testing::StartsWith("path too long ("));
}

TEST_F(BrokenBundleTest, ErrorTextIsCutToTheBuffer) {
    char error[8];
    // Filling the buffer with x means STREQ would overrun or fail if the text were not terminated
    // inside the 8 bytes.
    std::memset(error, 'x', sizeof(error));
    EXPECT_EQ(AUWrapRegisterComponentBundle("/no/such/bundle", nullptr, error, sizeof(error)),
              kAudio_FileNotFoundError);
    // Only 7 characters fit with the NUL, so "no such folder: ..." becomes "no such".
    EXPECT_STREQ(error, "no such");
}

} // namespace
