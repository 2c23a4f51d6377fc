/*
 * Checks the process-wide AudioComponent registry. A registered component must give back its
 * description, version and name, with or without a name. FindNext must treat zero fields as
 * wildcards, compare flags only under the mask, and return matches in registration order.
 * Registering the same description and factory again must give the same component. Null arguments
 * and unknown component handles must be refused with an error or null. Components come from
 * fake::factory or fake::registerFake, and lists of matches from findAll.
 */
#include "ComponentSearch.h"
#include "FakeComponent.h"
#include "InaccessibleAddress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The registry is process-wide and has no way to forget a component, so every test
// registers under its own manufacturer.

AudioComponentPlugInInterface* otherFactory(const AudioComponentDescription*) {
    // Only the address matters: it is a factory other than fake::factory, so the registry sees a
    // distinct registration.
    return nullptr;
}

TEST(AudioComponentTest, KeepsWhatItWasRegisteredWith) {
    const AudioComponentDescription description{kAudioUnitType_Effect, fourCharCode("kept"),
                                                fourCharCode("Keep"), 3, 0};
    CFStringRef name =
        CFStringCreateWithCString(kCFAllocatorDefault, "Keep: Effect", kCFStringEncodingUTF8);
    // The version is given as an odd value so that the test can see it come back unchanged.
    const AudioComponent component =
        AudioComponentRegister(&description, name, 0x00020001, &fake::factory);
    ASSERT_NE(component, nullptr);
    // The registry holds its own reference.
    CFRelease(name);

    AudioComponentDescription described{};
    ASSERT_EQ(AudioComponentGetDescription(component, &described), noErr);
    EXPECT_EQ(described.componentType, description.componentType);
    EXPECT_EQ(described.componentSubType, description.componentSubType);
    EXPECT_EQ(described.componentManufacturer, description.componentManufacturer);
    EXPECT_EQ(described.componentFlags, description.componentFlags);

    UInt32 version = 0;
    ASSERT_EQ(AudioComponentGetVersion(component, &version), noErr);
    EXPECT_EQ(version, 0x00020001u);

    CFStringRef copied = nullptr;
    ASSERT_EQ(AudioComponentCopyName(component, &copied), noErr);
    EXPECT_STREQ(CFStringGetCStringPtr(copied, kCFStringEncodingUTF8), "Keep: Effect");
    CFRelease(copied);
}

TEST(AudioComponentTest, MayBeRegisteredWithoutAName) {
    const AudioComponentDescription description{kAudioUnitType_Effect, fourCharCode("anon"),
                                                fourCharCode("Anon"), 0, 0};
    const AudioComponent component =
        AudioComponentRegister(&description, nullptr, 1, &fake::factory);
    // The out value starts as an unusable address, so the test proves CopyName writes null into it
    // for a component without a name.
    const InaccessibleAddress stale;
    CFStringRef name = stale.as<CFStringRef>();
    EXPECT_EQ(AudioComponentCopyName(component, &name), noErr);
    EXPECT_EQ(name, nullptr);
}

TEST(AudioComponentTest, FindNextMatchesWildcardsInRegistrationOrder) {
    const OSType maker = fourCharCode("Wild");
    const OSType other = fourCharCode("Wil2");
    // a and b differ only in type, and c only in subtype and flags. d repeats a's type and subtype
    // under another manufacturer.
    const AudioComponentDescription descriptions[] = {
        {kAudioUnitType_Effect, fourCharCode("aaaa"), maker, 0, 0},
        {kAudioUnitType_MusicEffect, fourCharCode("bbbb"), maker, 0, 0},
        {kAudioUnitType_Effect, fourCharCode("cccc"), maker, 1, 0},
        {kAudioUnitType_Effect, fourCharCode("aaaa"), other, 0, 0},
    };
    std::vector<AudioComponent> registered;
    for (const AudioComponentDescription& d : descriptions) {
        registered.push_back(AudioComponentRegister(&d, nullptr, 1, &fake::factory));
    }
    const AudioComponent a = registered[0], b = registered[1], c = registered[2], d = registered[3];

    struct Case {
        const char* what;
        AudioComponentDescription wanted;
        std::vector<AudioComponent> expected;
    };
    // A zero field matches anything. Flags are compared only where the mask has bits. With mask 1
    // and flags 0, c, whose flag is 1, is left out. With mask 0, the flags 1 in the request match
    // all three components.
    const Case cases[] = {
        {"exact", {kAudioUnitType_MusicEffect, fourCharCode("bbbb"), maker, 0, 0}, {b}},
        {"any type and subtype", {0, 0, maker, 0, 0}, {a, b, c}},
        {"one type", {kAudioUnitType_Effect, 0, maker, 0, 0}, {a, c}},
        {"any manufacturer", {kAudioUnitType_Effect, fourCharCode("aaaa"), 0, 0, 0}, {a, d}},
        {"flag set", {0, 0, maker, 1, 1}, {c}},
        {"flag clear", {0, 0, maker, 0, 1}, {a, b}},
        {"unmasked flags ignored", {0, 0, maker, 1, 0}, {a, b, c}},
        {"nothing", {kAudioUnitType_MusicEffect, fourCharCode("aaaa"), maker, 0, 0}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(findAll(test.wanted), test.expected);
    }

    // With everything a wildcard, the components of this test still come in order.
    std::vector<AudioComponent> ours;
    // Components registered by other tests match too, so they are filtered out before the order is
    // compared.
    for (AudioComponent found : findAll({})) {
        if (std::find(registered.begin(), registered.end(), found) != registered.end()) {
            ours.push_back(found);
        }
    }
    EXPECT_EQ(ours, registered);
}

TEST(AudioComponentTest, RegisteringTheSameFactoryTwiceGivesTheSameComponent) {
    const AudioComponentDescription description{kAudioUnitType_Effect, fourCharCode("twic"),
                                                fourCharCode("Twic"), 0, 0};
    const AudioComponent first = AudioComponentRegister(&description, nullptr, 1, &fake::factory);
    // The second registration of the same description and factory must not add an entry. A
    // different factory does add one, found after the first.
    EXPECT_EQ(AudioComponentRegister(&description, nullptr, 1, &fake::factory), first);

    const AudioComponent other = AudioComponentRegister(&description, nullptr, 1, &otherFactory);
    EXPECT_NE(other, first);
    EXPECT_EQ(findAll(description), (std::vector<AudioComponent>{first, other}));
}

TEST(AudioComponentTest, MisuseIsAnsweredWithoutTouchingBogusComponents) {
    const AudioComponentDescription description{kAudioUnitType_Effect, fourCharCode("misu"),
                                                fourCharCode("Misu"), 0, 0};
    // Registration needs both a description and a factory. FindNext with no description finds
    // nothing.
    EXPECT_EQ(AudioComponentRegister(nullptr, nullptr, 1, &fake::factory), nullptr);
    EXPECT_EQ(AudioComponentRegister(&description, nullptr, 1, nullptr), nullptr);
    EXPECT_EQ(AudioComponentFindNext(nullptr, nullptr), nullptr);

    const InaccessibleAddress bogus;
    ASSERT_TRUE(bogus.valid());
    const AudioComponent unknown = bogus.as<AudioComponent>();
    AudioComponentDescription described;
    CFStringRef name;
    UInt32 version;
    // Each call must reject the bogus handle without reading through it.
    EXPECT_EQ(AudioComponentFindNext(unknown, &description), nullptr);
    EXPECT_EQ(AudioComponentGetDescription(unknown, &described), kAudio_ParamError);
    EXPECT_EQ(AudioComponentCopyName(unknown, &name), kAudio_ParamError);
    EXPECT_EQ(AudioComponentGetVersion(unknown, &version), kAudio_ParamError);

    const AudioComponent known = fake::registerFake(fake::kWellBehaved, fourCharCode("Misu"));
    // A known component is refused as well when the out pointer is null.
    EXPECT_EQ(AudioComponentGetDescription(known, nullptr), kAudio_ParamError);
    EXPECT_EQ(AudioComponentCopyName(known, nullptr), kAudio_ParamError);
    EXPECT_EQ(AudioComponentGetVersion(known, nullptr), kAudio_ParamError);
}

} // namespace
