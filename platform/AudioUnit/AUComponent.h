// Audio units: audio components with properties.
#pragma once

#include <AudioUnit/AudioComponent.h>

CF_EXTERN_C_BEGIN

typedef AudioComponentInstance AudioUnit;
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;

enum {
    kAudioUnitType_Effect = 0x61756678,      ///< 'aufx'
    kAudioUnitType_MusicEffect = 0x61756d66, ///< 'aumf'
};

/// Selectors a host passes to a plug-in's Lookup.
enum { kAudioUnitGetPropertySelect = 0x0002 };

/// The method behind kAudioUnitGetPropertySelect. On entry *ioDataSize is the room at
/// outData; on return, the bytes written.
typedef OSStatus (*AudioUnitGetPropertyProc)(void* self, AudioUnitPropertyID inID,
                                             AudioUnitScope inScope, AudioUnitElement inElement,
                                             void* outData, UInt32* ioDataSize);

enum {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_InvalidScope = -10866,
};

/// Asks the unit's component for a property. kAudio_ParamError for a null unit, outData
/// or ioDataSize; badComponentInstance for a handle that is not a live instance (the
/// handle is never dereferenced, so a stale or made-up one is safe);
/// kAudio_UnimplementedError when the component has no property method. Everything else
/// is the component's answer.
CF_EXPORT OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID,
                                        AudioUnitScope inScope, AudioUnitElement inElement,
                                        void* outData, UInt32* ioDataSize);

CF_EXTERN_C_END
