// A small in-process audio unit whose behaviour each test chooses through the subtype
// of the description it registers, and which records what the platform did to it.
#pragma once

#include "FourCharCode.h"

#include <AudioUnit/AudioUnit.h>

#include <atomic>
#include <functional>

namespace fake {

/// Subtypes that pick a behaviour.
constexpr OSType kWellBehaved = fourCharCode("good");
constexpr OSType kFactoryFails = fourCharCode("nfac");
constexpr OSType kOpenFails = fourCharCode("nopn");
constexpr OSType kNoPropertyMethod = fourCharCode("nprp");

constexpr OSStatus kOpenFailure = -1234;

/// Global scope, element 0: a UInt32 of value kAnswer.
constexpr AudioUnitPropertyID kAnswerProperty = 5000;
constexpr UInt32 kAnswer = 42;
/// Global scope: the AudioComponentInstance the plug-in was opened with.
constexpr AudioUnitPropertyID kOwnHandleProperty = 5001;
/// Runs the hook installed with setPropertyHook, then answers noErr.
constexpr AudioUnitPropertyID kHookProperty = 5002;
/// What kAudioUnitProperty_CocoaUI names.
constexpr const char* kViewBundlePath = "/plug-ins/FakeView.bundle";
constexpr const char* kViewClass = "FakeViewFactory";

struct Counters {
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
};

/// Process-wide; reset() before each test.
Counters& counters();
void reset();
void setPropertyHook(std::function<void(AudioComponentInstance)> hook);

AudioComponentPlugInInterface* factory(const AudioComponentDescription* description);

/// Registers a fake with the given subtype; the manufacturer keeps tests apart.
AudioComponent registerFake(OSType subtype, OSType manufacturer);

} // namespace fake
