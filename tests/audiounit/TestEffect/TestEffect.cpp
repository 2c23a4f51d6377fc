// The executable of the test component bundle: a plug-in that answers one property, with
// a value that tells it apart from the in-process fakes.
#include <AudioUnit/AudioUnit.h>

#include <cstring>

namespace {

constexpr AudioUnitPropertyID kAnswerProperty = 5000;
constexpr UInt32 kAnswer = 7;

OSStatus open(void*, AudioComponentInstance) {
    return noErr;
}

OSStatus close(void* self) {
    delete static_cast<AudioComponentPlugInInterface*>(self);
    return noErr;
}

OSStatus getProperty(void*, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, void* outData,
                     UInt32* ioDataSize) {
    if (id != kAnswerProperty) {
        return kAudioUnitErr_InvalidProperty;
    }
    if (*ioDataSize < sizeof(kAnswer)) {
        return kAudio_ParamError;
    }
    std::memcpy(outData, &kAnswer, sizeof(kAnswer));
    *ioDataSize = sizeof(kAnswer);
    return noErr;
}

AudioComponentMethod lookup(SInt16 selector) {
    return selector == kAudioUnitGetPropertySelect
               ? reinterpret_cast<AudioComponentMethod>(&getProperty)
               : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
TestEffectFactory(const AudioComponentDescription*) {
    return new AudioComponentPlugInInterface{&open, &close, &lookup, nullptr};
}
