// The process's audio components and the instances made from them. Internal to the
// platform library.
#pragma once

#include <AudioUnit/AudioComponent.h>

#include <mutex>
#include <unordered_set>
#include <vector>

/// A registered component. Components are never unregistered and never change, so once a
/// pointer is known to be registered its fields may be read without the lock.
struct OpaqueAudioComponent {
    AudioComponentDescription description;
    CFStringRef name; ///< retained, or null
    UInt32 version;
    AudioComponentFactoryFunction factory;
};

/// An instance. Its handle is live from before Open until it is disposed; the record
/// itself lives on until the last call into the plug-in has returned.
struct ComponentInstanceRecord {
    AudioComponent component;
    AudioComponentPlugInInterface* plugIn;
    unsigned callsInFlight; ///< guarded by the registry's lock
    bool retired;           ///< guarded by the registry's lock
};

namespace auwrap {

/// One lock guards both the components and the live instances. Nothing here calls into a
/// plug-in: callers do that outside the lock.
class ComponentRegistry {
public:
    static ComponentRegistry& shared();

    AudioComponent add(const AudioComponentDescription& description, CFStringRef name,
                       UInt32 version, AudioComponentFactoryFunction factory);
    bool isRegistered(AudioComponent component) const;
    /// `after` must be null or registered.
    AudioComponent findNext(AudioComponent after, const AudioComponentDescription& wanted) const;

    /// Makes the handle of a new instance live.
    void admit(ComponentInstanceRecord* instance);
    /// Null when the handle is not live.
    AudioComponent componentOf(AudioComponentInstance instance) const;

    /// Starts a call into a live instance, so that disposing it meanwhile defers Close.
    /// Null when the handle is not live.
    ComponentInstanceRecord* beginCall(AudioComponentInstance instance);
    /// True when this was the last call into an instance disposed meanwhile: the caller
    /// then closes it.
    bool endCall(ComponentInstanceRecord* instance);

    enum class Retirement {
        notLive,        ///< not an instance, or already disposed
        closeNow,       ///< no call in progress: the caller closes it
        closeAfterCall, ///< the last call in progress will close it
    };
    /// Kills the handle.
    Retirement retire(AudioComponentInstance instance);

private:
    ComponentRegistry() = default;

    mutable std::mutex mutex_;
    std::vector<AudioComponent> components_;
    std::unordered_set<AudioComponentInstance> liveInstances_;
};

} // namespace auwrap
