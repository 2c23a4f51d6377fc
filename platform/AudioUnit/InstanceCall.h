// Calls into a plug-in instance that stay safe while another thread, or the plug-in
// itself, disposes the instance. Internal to the platform library.
#pragma once

#include "ComponentRegistry.h"

namespace auwrap {

/// Runs the plug-in's Close and frees the record of an instance whose handle is dead.
OSStatus closeInstance(ComponentInstanceRecord* instance);

/// Holds a live instance open for the length of one call into its plug-in; if the
/// instance is disposed meanwhile, the last such call to end closes it.
class InstanceCall {
public:
    /// Never dereferences `handle` unless it is a live instance.
    explicit InstanceCall(AudioComponentInstance handle);
    ~InstanceCall();
    InstanceCall(const InstanceCall&) = delete;
    InstanceCall& operator=(const InstanceCall&) = delete;

    /// Null when the handle was not a live instance.
    AudioComponentPlugInInterface* plugIn() const {
        return instance_ != nullptr ? instance_->plugIn : nullptr;
    }

private:
    ComponentInstanceRecord* instance_;
};

} // namespace auwrap
