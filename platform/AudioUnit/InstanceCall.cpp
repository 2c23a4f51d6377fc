/*
 * Ties ComponentRegistry's call counting to a scope: the constructor begins a call on the handle
 * and the destructor ends it. When endCall reports the last call into a retired instance, the
 * destructor closes and frees it.
 */
#include "InstanceCall.h"

namespace auwrap {

OSStatus closeInstance(ComponentInstanceRecord* instance) {
    AudioComponentPlugInInterface* const plugIn = instance->plugIn;
    const OSStatus status = plugIn->Close != nullptr ? plugIn->Close(plugIn) : noErr;
    delete instance;
    return status;
}

InstanceCall::InstanceCall(AudioComponentInstance handle)
    : instance_(ComponentRegistry::shared().beginCall(handle)) {}

InstanceCall::~InstanceCall() {
    if (instance_ != nullptr && ComponentRegistry::shared().endCall(instance_)) {
        closeInstance(instance_);
    }
}

} // namespace auwrap
