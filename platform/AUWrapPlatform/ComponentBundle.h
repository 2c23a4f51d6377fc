// Registers the audio units a component bundle describes, as the system does for every
// installed bundle before a host goes looking for components.
//
// Not part of the portable framework surface: hosts and tests on this platform call it.
// A component bundle is a folder `Name.component/` laid out as GNUstep lays out bundles on
// Linux: the executable `<CFBundleExecutable>` at the top and `Resources/Info.plist`, an
// XML or binary property list. The plist's `AudioComponents` array has one
// dictionary per component: `type`, `subtype` and `manufacturer` (four-character
// strings), `name` (string), `version` (integer) and `factoryFunction` (the exported C
// symbol of the component's AudioComponentFactoryFunction).
#pragma once

#include <AudioUnit/AudioComponent.h>
#include <stddef.h>

CF_EXTERN_C_BEGIN

/// Loads the bundle's executable and registers every component it describes, all or
/// none: a bundle with any fault registers nothing. On success *outFirst (when given) is
/// the component of the first dictionary. On failure the status tells the kind of fault
/// (kAudio_ParamError: no path; kAudio_FileNotFoundError: no such bundle folder or no
/// Info.plist; kAudioUnitErr_InvalidFile: anything wrong with its contents) and
/// errorBuffer, when given, receives one line naming it, cut to errorBufferSize.
/// Registering a bundle again is harmless: it answers the components already registered.
/// The executable stays loaded for the life of the process.
CF_EXPORT OSStatus AUWrapRegisterComponentBundle(const char* bundlePath, AudioComponent* outFirst,
                                                 char* errorBuffer, size_t errorBufferSize);

CF_EXTERN_C_END
