/*
 * A fake AudioComponent whose subtype chooses its behaviour: factory failure, open failure, no
 * methods, or a working plug-in that answers a few properties. registerFake registers a
 * description with `factory`, which allocates a PlugIn whose interface table holds open, close and
 * a method lookup. open records the instance handle, close frees the PlugIn, and both bump the
 * shared counters that tests read through counters(). getProperty is the only method lookup ever
 * returns; through kHookProperty it runs the test's hook with the plug-in's own handle. reset
 * clears the counters and the hook between tests.
 */
#include "FakeComponent.h"

#include <cstring>
#include <utility>

namespace fake {
namespace {

// The interface table comes first so that `self` is both.
struct PlugIn {
    AudioComponentPlugInInterface interface;
    // Set by open to the handle the host opened this plug-in as; kOwnHandleProperty and the hook
    // hand it back.
    AudioComponentInstance openedAs;
};

// A function-local static shared by every fake instance; an empty function means kHookProperty
// does nothing.
std::function<void(AudioComponentInstance)>& propertyHook() {
    static std::function<void(AudioComponentInstance)> hook;
    return hook;
}

OSStatus open(void* self, AudioComponentInstance instance) {
    ++counters().opens;
    static_cast<PlugIn*>(self)->openedAs = instance;
    return noErr;
}

// Still counts the open and frees nothing, so the host must call close to free the PlugIn after
// this failure.
OSStatus failOpen(void*, AudioComponentInstance) {
    ++counters().opens;
    return kOpenFailure;
}

// The only place a PlugIn is freed; the interface pointer is the PlugIn because the interface is
// its first member.
OSStatus close(void* self) {
    ++counters().closes;
    delete static_cast<PlugIn*>(self);
    return noErr;
}

// Refuses buffers smaller than Value, then reports the bytes actually written; with a 4-byte
// UInt32 answer and an 8-byte buffer, the size comes back as 4.
template <typename Value> OSStatus answer(const Value& value, void* outData, UInt32* ioDataSize) {
    if (*ioDataSize < sizeof(Value)) {
        return kAudio_ParamError;
    }
    std::memcpy(outData, &value, sizeof(Value));
    *ioDataSize = sizeof(Value);
    return noErr;
}

// Creates a new URL and a new class-name string on each call, and the caller owns both.
AudioUnitCocoaViewInfo makeViewInfo() {
    const auto* path = reinterpret_cast<const UInt8*>(kViewBundlePath);
    return {CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, path,
                                                    CFIndex(std::strlen(kViewBundlePath)), true),
            {CFStringCreateWithCString(kCFAllocatorDefault, kViewClass, kCFStringEncodingUTF8)}};
}

OSStatus getProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    // Checks run in the order property, scope, element, so a request with several faults reports
    // the first one.
    if (id != kAnswerProperty && id != kOwnHandleProperty && id != kHookProperty &&
        id != kAudioUnitProperty_CocoaUI) {
        return kAudioUnitErr_InvalidProperty;
    }
    if (scope != kAudioUnitScope_Global) {
        return kAudioUnitErr_InvalidScope;
    }
    if (element != 0) {
        return kAudioUnitErr_InvalidElement;
    }
    PlugIn* const plugIn = static_cast<PlugIn*>(self);
    switch (id) {
    case kAnswerProperty:
        return answer(kAnswer, outData, ioDataSize);
    case kOwnHandleProperty:
        return answer(plugIn->openedAs, outData, ioDataSize);
    case kHookProperty:
        // The hook receives the plug-in's own handle, so it can call back into the host API, for
        // example to dispose of itself.
        if (propertyHook()) {
            propertyHook()(plugIn->openedAs);
        }
        return noErr;
    default:
        // The size is checked before makeViewInfo so that no CF objects are created when they
        // could not be handed out.
        if (*ioDataSize < sizeof(AudioUnitCocoaViewInfo)) {
            return kAudio_ParamError;
        }
        return answer(makeViewInfo(), outData, ioDataSize);
    }
}

AudioComponentMethod lookup(SInt16 selector) {
    // getProperty is the only method served; any other selector gets nullptr.
    return selector == kAudioUnitGetPropertySelect
               ? reinterpret_cast<AudioComponentMethod>(&getProperty)
               : nullptr;
}

AudioComponentMethod lookupNothing(SInt16) {
    return nullptr;
}

} // namespace

// One set of counts shared by every fake instance in the process.
Counters& counters() {
    static Counters shared;
    return shared;
}

void reset() {
    counters().opens = 0;
    counters().closes = 0;
    propertyHook() = nullptr;
}

void setPropertyHook(std::function<void(AudioComponentInstance)> hook) {
    propertyHook() = std::move(hook);
}

AudioComponentPlugInInterface* factory(const AudioComponentDescription* description) {
    // The subtype alone picks which failure or behaviour this fake shows.
    const OSType subtype = description->componentSubType;
    if (subtype == kFactoryFails) {
        return nullptr;
    }
    auto* plugIn = new PlugIn{{subtype == kOpenFails ? &failOpen : &open, &close,
                               subtype == kNoPropertyMethod ? &lookupNothing : &lookup, nullptr},
                              nullptr};
    return &plugIn->interface;
}

AudioComponent registerFake(OSType subtype, OSType manufacturer) {
    const AudioComponentDescription description{kAudioUnitType_Effect, subtype, manufacturer, 0, 0};
    CFStringRef name =
        CFStringCreateWithCString(kCFAllocatorDefault, "Fake: Effect", kCFStringEncodingUTF8);
    // Every fake is a version 1 effect named "Fake: Effect"; the name is created here and released
    // after registering.
    const AudioComponent component = AudioComponentRegister(&description, name, 1, &factory);
    CFRelease(name);
    return component;
}

} // namespace fake
