// Audio components: the registry of plug-in factories a host searches, and the
// instances it makes from them.
#pragma once

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

/// What a component is, or what a host is looking for. In a wanted description a zero
/// type, subtype or manufacturer matches anything, and only the flag bits set in
/// componentFlagsMask have to agree.
typedef struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
} AudioComponentDescription;

typedef struct OpaqueAudioComponent* AudioComponent;
typedef struct ComponentInstanceRecord* AudioComponentInstance;

/// A method of a plug-in, found through its Lookup; each selector has its own signature.
typedef OSStatus (*AudioComponentMethod)(void* self, ...);

/// The table a component's factory hands out for each new instance. `self` in every
/// call is this table itself, so a plug-in typically embeds it at the start of its state.
typedef struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance mInstance);
    /// Ends the instance; the plug-in frees its state here.
    OSStatus (*Close)(void* self);
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
} AudioComponentPlugInInterface;

typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(
    const AudioComponentDescription* inDesc);

enum {
    kAudio_UnimplementedError = -4,
    kAudio_FileNotFoundError = -43,
    kAudio_ParamError = -50,
    badComponentInstance = -0x7FFF7FFF, ///< 0x80008001: the handle is not a live instance
    badComponentSelector = -0x7FFF7FFE, ///< 0x80008002: the instance has no such method
};

/// Adds a component. Registering the same factory for the same description again answers
/// the component already registered, so loading a bundle twice is harmless. The name is
/// retained and may be null. Null for a null description or factory.
CF_EXPORT AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc,
                                                CFStringRef inName, UInt32 inVersion,
                                                AudioComponentFactoryFunction inFactory);
/// The first component after `inComponent` (null: from the start) matching `inDesc`, in
/// order of registration; null when there is none.
CF_EXPORT AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                                const AudioComponentDescription* inDesc);
CF_EXPORT OSStatus AudioComponentGetDescription(AudioComponent inComponent,
                                                AudioComponentDescription* outDesc);
/// The caller owns the name it gets; null when the component was registered without one.
CF_EXPORT OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName);
CF_EXPORT OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion);

/// Calls the component's factory, then Open. When Open fails the instance is closed
/// again (Close is how a plug-in frees itself) and Open's status is returned.
CF_EXPORT OSStatus AudioComponentInstanceNew(AudioComponent inComponent,
                                             AudioComponentInstance* outInstance);
/// Ends the instance: from here on its handle is rejected. Close runs once, after the last
/// call into the instance that is still in progress has returned, so disposing from
/// another thread or from inside the instance's own method is safe.
CF_EXPORT OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);
/// Null when the handle is not a live instance.
CF_EXPORT AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance);

CF_EXTERN_C_END
