#include "ComponentRegistry.h"

using auwrap::ComponentRegistry;

AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                      UInt32 inVersion, AudioComponentFactoryFunction inFactory) {
    if (inDesc == nullptr || inFactory == nullptr) {
        return nullptr;
    }
    return ComponentRegistry::shared().add(*inDesc, inName, inVersion, inFactory);
}

AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                      const AudioComponentDescription* inDesc) {
    if (inDesc == nullptr) {
        return nullptr;
    }
    return ComponentRegistry::shared().findNext(inComponent, *inDesc);
}

OSStatus AudioComponentGetDescription(AudioComponent inComponent,
                                      AudioComponentDescription* outDesc) {
    if (outDesc == nullptr || !ComponentRegistry::shared().isRegistered(inComponent)) {
        return kAudio_ParamError;
    }
    *outDesc = inComponent->description;
    return noErr;
}

OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName) {
    if (outName == nullptr || !ComponentRegistry::shared().isRegistered(inComponent)) {
        return kAudio_ParamError;
    }
    *outName = inComponent->name != nullptr ? static_cast<CFStringRef>(CFRetain(inComponent->name))
                                            : nullptr;
    return noErr;
}

OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion) {
    if (outVersion == nullptr || !ComponentRegistry::shared().isRegistered(inComponent)) {
        return kAudio_ParamError;
    }
    *outVersion = inComponent->version;
    return noErr;
}
