#include "InstanceCall.h"

#include <AudioUnit/AUComponent.h>

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize) {
    if (inUnit == nullptr || outData == nullptr || ioDataSize == nullptr) {
        return kAudio_ParamError;
    }
    const auwrap::InstanceCall call(inUnit);
    AudioComponentPlugInInterface* const plugIn = call.plugIn();
    if (plugIn == nullptr) {
        return badComponentInstance;
    }
    const AudioComponentMethod method =
        plugIn->Lookup != nullptr ? plugIn->Lookup(kAudioUnitGetPropertySelect) : nullptr;
    if (method == nullptr) {
        return kAudio_UnimplementedError;
    }
    // The plug-in stored its property method under the generic method type; this is its
    // real type.
    const auto getProperty = reinterpret_cast<AudioUnitGetPropertyProc>(method);
    return getProperty(plugIn, inID, inScope, inElement, outData, ioDataSize);
}
