#include "InstanceCall.h"

#include <AudioUnit/AUComponent.h>

using auwrap::ComponentRegistry;

OSStatus AudioComponentInstanceNew(AudioComponent inComponent,
                                   AudioComponentInstance* outInstance) {
    if (outInstance == nullptr) {
        return kAudio_ParamError;
    }
    *outInstance = nullptr;
    ComponentRegistry& registry = ComponentRegistry::shared();
    if (!registry.isRegistered(inComponent)) {
        return kAudio_ParamError;
    }
    AudioComponentPlugInInterface* const plugIn = inComponent->factory(&inComponent->description);
    if (plugIn == nullptr) {
        return kAudioUnitErr_FailedInitialization;
    }
    auto* const instance = new ComponentInstanceRecord{inComponent, plugIn, 0, false};
    // Live before Open: a plug-in may hand its handle around, or query itself, while it
    // opens.
    registry.admit(instance);
    OSStatus status = noErr;
    if (plugIn->Open != nullptr) {
        auwrap::InstanceCall open(instance);
        status = plugIn->Open(plugIn, instance);
    }
    if (status != noErr) {
        if (registry.retire(instance) == ComponentRegistry::Retirement::closeNow) {
            auwrap::closeInstance(instance);
        }
        return status;
    }
    *outInstance = instance;
    return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance) {
    if (inInstance == nullptr) {
        return kAudio_ParamError;
    }
    switch (ComponentRegistry::shared().retire(inInstance)) {
    case ComponentRegistry::Retirement::notLive:
        return badComponentInstance;
    case ComponentRegistry::Retirement::closeAfterCall:
        return noErr;
    case ComponentRegistry::Retirement::closeNow:
        return auwrap::closeInstance(inInstance);
    }
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance) {
    return ComponentRegistry::shared().componentOf(inInstance);
}
