// Property identifiers, scopes and the structures properties answer with.
#pragma once

#include <AudioUnit/AUComponent.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

enum {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5,
    kAudioUnitScope_Layer = 6,
    kAudioUnitScope_LayerItem = 7,
};

enum {
    /// Global scope; answers an AudioUnitCocoaViewInfo naming the unit's view factory.
    kAudioUnitProperty_CocoaUI = 31,
};

/// Where a unit's user interface lives: the bundle to load and the class in it that
/// conforms to AUCocoaUIBase. The caller of AudioUnitGetProperty owns both references
/// and releases them.
typedef struct AudioUnitCocoaViewInfo {
    CFURLRef mCocoaAUViewBundleLocation;
    CFStringRef mCocoaAUViewClass[1];
} AudioUnitCocoaViewInfo;

CF_EXTERN_C_END
