/*
 * Tests that an AudioUnit handle opened through AudioComponentInstanceNew forwards property calls
 * to the plug-in, reports bad arguments and dead handles with distinct statuses, and closes the
 * plug-in exactly once. Each test registers a fake component whose subtype picks its behaviour and
 * counts opens and closes in shared counters. A per-test property hook lets the fake run test code
 * from inside a method, which the last two tests use to dispose of a unit while one of its calls
 * is still running.
 */
#include "FakeComponent.h"
#include "InaccessibleAddress.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Every fake here is registered under this one manufacturer, so only the subtype picks how the
// fake behaves.
constexpr OSType kManufacturer = fourCharCode("Inst");

class AudioUnitInstanceTest : public testing::Test {
protected:
    // The fake's counters and hook are process-wide statics, so they are cleared before each test
    // or counts from earlier tests would leak into later ones.
    void SetUp() override { fake::reset(); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
    // that returns a value; on failure the returned unit stays nullptr.
    AudioUnit newUnit(OSType subtype = fake::kWellBehaved) {
        AudioUnit unit = nullptr;
        EXPECT_EQ(AudioComponentInstanceNew(fake::registerFake(subtype, kManufacturer), &unit),
                  noErr);
        return unit;
    }

    // Only the status is returned; tests call this after disposing to check whether the handle
    // still reaches the plug-in.
    static OSStatus getAnswer(AudioUnit unit) {
        UInt32 value = 0;
        UInt32 size = sizeof(value);
        return AudioUnitGetProperty(unit, fake::kAnswerProperty, kAudioUnitScope_Global, 0, &value,
                                    &size);
    }
};

TEST_F(AudioUnitInstanceTest, OpensThePlugInWithTheHandleItReturns) {
    const AudioComponent component = fake::registerFake(fake::kWellBehaved, kManufacturer);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
    EXPECT_EQ(fake::counters().opens, 1);

    // The fake records the instance it was opened with, so reading it back shows that open
    // received the very handle the caller was given.
    AudioComponentInstance openedAs = nullptr;
    UInt32 size = sizeof(openedAs);
    EXPECT_EQ(AudioUnitGetProperty(unit, fake::kOwnHandleProperty, kAudioUnitScope_Global, 0,
                                   &openedAs, &size),
              noErr);
    EXPECT_EQ(openedAs, unit);
    EXPECT_EQ(AudioComponentInstanceGetComponent(unit), component);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

TEST_F(AudioUnitInstanceTest, PassesPropertyRequestsThroughToTheComponent) {
    struct Case {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus expected;
    };
    // The fake checks the property first, then the scope, then the element, and each failing row
    // breaks exactly one of them; 4999 is simply an ID the fake does not serve.
    const Case cases[] = {
        {fake::kAnswerProperty, kAudioUnitScope_Global, 0, noErr},
        {fake::kAnswerProperty, kAudioUnitScope_Input, 0, kAudioUnitErr_InvalidScope},
        {fake::kAnswerProperty, kAudioUnitScope_Global, 1, kAudioUnitErr_InvalidElement},
        {4999, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty},
    };
    AudioUnit unit = newUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "property " << c.id << " scope " << c.scope << " element " << c.element);
        UInt32 value = 0;
        UInt32 size = sizeof(value);
        EXPECT_EQ(AudioUnitGetProperty(unit, c.id, c.scope, c.element, &value, &size), c.expected);
        // The value and size are checked only on success, because the fake leaves them untouched
        // when it rejects a request.
        if (c.expected == noErr) {
            EXPECT_EQ(value, fake::kAnswer);
            EXPECT_EQ(size, sizeof(value));
        }
    }
    AudioComponentInstanceDispose(unit);
}

TEST_F(AudioUnitInstanceTest, CocoaViewInfoIsHandedToTheCaller) {
    AudioUnit unit = newUnit();
    // The fake builds a new URL and a new string on every CocoaUI request, and the caller takes
    // ownership of both.
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0,
                                   &info, &size),
              noErr);
    EXPECT_EQ(size, sizeof(info));

    UInt8 path[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true, path,
                                                 sizeof(path)));
    EXPECT_STREQ(reinterpret_cast<const char*>(path), fake::kViewBundlePath);
    EXPECT_STREQ(CFStringGetCStringPtr(info.mCocoaAUViewClass[0], kCFStringEncodingUTF8),
                 fake::kViewClass);
    // Ours to release; the leak checker of the sanitizer build holds us to it.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
    AudioComponentInstanceDispose(unit);
}

TEST_F(AudioUnitInstanceTest, NullArgumentsAreParameterErrors) {
    AudioUnit unit = newUnit();
    UInt32 value = 0;
    UInt32 size = sizeof(value);
    EXPECT_EQ(AudioUnitGetProperty(nullptr, fake::kAnswerProperty, 0, 0, &value, &size),
              kAudio_ParamError);
    EXPECT_EQ(AudioUnitGetProperty(unit, fake::kAnswerProperty, 0, 0, nullptr, &size),
              kAudio_ParamError);
    EXPECT_EQ(AudioUnitGetProperty(unit, fake::kAnswerProperty, 0, 0, &value, nullptr),
              kAudio_ParamError);
    EXPECT_EQ(
        AudioComponentInstanceNew(fake::registerFake(fake::kWellBehaved, kManufacturer), nullptr),
        kAudio_ParamError);
    // Seeding `none` with a live handle lets the next check prove that a failing call writes
    // nullptr rather than leaving the output alone.
    AudioUnit none = unit;
    EXPECT_EQ(AudioComponentInstanceNew(nullptr, &none), kAudio_ParamError);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(AudioComponentInstanceDispose(nullptr), kAudio_ParamError);
    EXPECT_EQ(AudioComponentInstanceGetComponent(nullptr), nullptr);
    // The one open comes from newUnit, so the call with a null output above must fail before the
    // plug-in is opened.
    EXPECT_EQ(fake::counters().opens, 1);
    AudioComponentInstanceDispose(unit);
}

TEST_F(AudioUnitInstanceTest, DisposeClosesOnceAndKillsTheHandle) {
    AudioUnit unit = newUnit();
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    EXPECT_EQ(fake::counters().closes, 1);

    // After the first dispose the handle is dead: a second dispose, a property call and the
    // component lookup all fail, and the close count stays at 1.
    EXPECT_EQ(AudioComponentInstanceDispose(unit), badComponentInstance);
    EXPECT_EQ(getAnswer(unit), badComponentInstance);
    EXPECT_EQ(AudioComponentInstanceGetComponent(unit), nullptr);
    EXPECT_EQ(fake::counters().closes, 1);
}

TEST_F(AudioUnitInstanceTest, HandlesThatWereNeverMadeAreRejectedWithoutBeingRead) {
    const InaccessibleAddress bogus;
    // Guards that a usable address was obtained; without it the checks below would prove nothing.
    ASSERT_TRUE(bogus.valid());
    const AudioUnit unit = bogus.as<AudioUnit>();
    // The test name requires that such a handle be refused without reading through it.
    EXPECT_EQ(getAnswer(unit), badComponentInstance);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), badComponentInstance);
    EXPECT_EQ(AudioComponentInstanceGetComponent(unit), nullptr);

    AudioUnit none = nullptr;
    EXPECT_EQ(AudioComponentInstanceNew(bogus.as<AudioComponent>(), &none), kAudio_ParamError);
}

TEST_F(AudioUnitInstanceTest, FailuresOfTheComponentReachTheCaller) {
    struct Case {
        OSType subtype;
        OSStatus expectedFromNew;
        int expectedCloses; // a plug-in that was made must be closed again to free itself
    };
    // If the factory returns nullptr, no plug-in exists and nothing is closed. If open fails, the
    // fake's own status is passed through and the plug-in that was made is closed once.
    const Case cases[] = {
        {fake::kFactoryFails, kAudioUnitErr_FailedInitialization, 0},
        {fake::kOpenFails, fake::kOpenFailure, 1},
    };
    const InaccessibleAddress stale;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "subtype " << c.subtype);
        fake::reset();
        // Starting from a non-null value lets the check below prove that a failed New clears the
        // output.
        AudioUnit unit = stale.as<AudioUnit>();
        EXPECT_EQ(AudioComponentInstanceNew(fake::registerFake(c.subtype, kManufacturer), &unit),
                  c.expectedFromNew);
        EXPECT_EQ(unit, nullptr);
        EXPECT_EQ(fake::counters().closes, c.expectedCloses);
    }
}

TEST_F(AudioUnitInstanceTest, AComponentWithoutPropertyMethodIsUnimplemented) {
    // This subtype's lookup returns no method for any selector, so the property call has nothing
    // to run.
    AudioUnit unit = newUnit(fake::kNoPropertyMethod);
    EXPECT_EQ(getAnswer(unit), kAudio_UnimplementedError);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

// A host may dispose of a unit on one thread while another is still inside one of its
// methods; the plug-in must not be closed under that call's feet.
TEST_F(AudioUnitInstanceTest, DisposeDuringACallOnAnotherThreadClosesWhenTheCallReturns) {
    AudioUnit unit = newUnit();
    std::promise<void> entered;
    std::promise<void> release;
    // The future is shared because std::function needs a copyable callable and a plain std::future
    // can only be moved; the hook reports entry and then blocks until released.
    fake::setPropertyHook([&, proceed = release.get_future().share()](AudioComponentInstance) {
        entered.set_value();
        proceed.wait();
    });
    std::thread caller([unit] {
        UInt32 ignored = 0;
        UInt32 size = sizeof(ignored);
        EXPECT_EQ(AudioUnitGetProperty(unit, fake::kHookProperty, kAudioUnitScope_Global, 0,
                                       &ignored, &size),
                  noErr);
    });
    // From here on, the caller thread is known to be inside the plug-in's method.
    entered.get_future().wait();

    // Dispose succeeds at once and the handle refuses new calls, yet the close waits for the
    // running call to return.
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    EXPECT_EQ(fake::counters().closes, 0);
    EXPECT_EQ(getAnswer(unit), badComponentInstance);

    release.set_value();
    caller.join();
    EXPECT_EQ(fake::counters().closes, 1);
}

TEST_F(AudioUnitInstanceTest, AUnitMayDisposeOfItselfFromItsOwnMethod) {
    AudioUnit unit = newUnit();
    // Starting at -1 shows whether the hook ran at all.
    int closesSeenInside = -1;
    fake::setPropertyHook([&](AudioComponentInstance self) {
        EXPECT_EQ(AudioComponentInstanceDispose(self), noErr);
        closesSeenInside = fake::counters().closes;
    });
    UInt32 ignored = 0;
    UInt32 size = sizeof(ignored);
    EXPECT_EQ(
        AudioUnitGetProperty(unit, fake::kHookProperty, kAudioUnitScope_Global, 0, &ignored, &size),
        noErr);
    // A count of 0 inside the hook means the close was put off until the outer getProperty
    // returned; it then happens exactly once.
    EXPECT_EQ(closesSeenInside, 0);
    EXPECT_EQ(fake::counters().closes, 1);
    EXPECT_EQ(getAnswer(unit), badComponentInstance);
}

} // namespace
