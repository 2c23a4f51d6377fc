/*
 * Keeps the process's registered components and its live instance handles behind a single mutex.
 * Components are only appended and never freed; add returns the existing entry for a repeated
 * factory and description. Instances follow an order of calls: admit makes a handle live,
 * beginCall and endCall bracket each call into the plug-in by counting calls in flight, and retire
 * kills the handle and tells the caller whether to close now or leave it to the last endCall. No
 * method here calls a plug-in.
 */
#include "ComponentRegistry.h"

#include <algorithm>

namespace auwrap {
namespace {

// A zero code in the query is a wildcard: a wanted type of 0 matches any type, and likewise for
// subtype and manufacturer.
bool codeMatches(OSType have, OSType wanted) {
    return wanted == 0 || have == wanted;
}

// Flags are compared only under the query's mask. With mask 0 any flags match; with mask 0x1,
// flags 0x3 and 0x1 match because both have bit 0 set.
bool matches(const AudioComponentDescription& have, const AudioComponentDescription& wanted) {
    const UInt32 mask = wanted.componentFlagsMask;
    return codeMatches(have.componentType, wanted.componentType) &&
           codeMatches(have.componentSubType, wanted.componentSubType) &&
           codeMatches(have.componentManufacturer, wanted.componentManufacturer) &&
           (have.componentFlags & mask) == (wanted.componentFlags & mask);
}

// Every field must be equal, the mask included, unlike in matches. This exact test is what marks a
// registration as a repeat.
bool sameDescription(const AudioComponentDescription& a, const AudioComponentDescription& b) {
    return a.componentType == b.componentType && a.componentSubType == b.componentSubType &&
           a.componentManufacturer == b.componentManufacturer &&
           a.componentFlags == b.componentFlags && a.componentFlagsMask == b.componentFlagsMask;
}

} // namespace

ComponentRegistry& ComponentRegistry::shared() {
    // Never destroyed: instances may still be disposed while the process exits.
    static ComponentRegistry* const registry = new ComponentRegistry;
    return *registry;
}

AudioComponent ComponentRegistry::add(const AudioComponentDescription& description,
                                      CFStringRef name, UInt32 version,
                                      AudioComponentFactoryFunction factory) {
    std::lock_guard lock(mutex_);
    // The same factory with the same description gives back the component already registered.
    // Registering a bundle twice therefore adds nothing, and the repeat's name and version are
    // ignored.
    for (AudioComponent known : components_) {
        if (known->factory == factory && sameDescription(known->description, description)) {
            return known;
        }
    }
    // The record keeps its own reference to the name, so the caller may release its own, as
    // registerBundle does.
    if (name != nullptr) {
        CFRetain(name);
    }
    // The record is never freed, which is what lets a registered pointer's fields be read without
    // the lock.
    components_.push_back(new OpaqueAudioComponent{description, name, version, factory});
    return components_.back();
}

bool ComponentRegistry::isRegistered(AudioComponent component) const {
    // A registry holds a handful of components; a scan is all it takes.
    std::lock_guard lock(mutex_);
    return std::find(components_.begin(), components_.end(), component) != components_.end();
}

AudioComponent ComponentRegistry::findNext(AudioComponent after,
                                           const AudioComponentDescription& wanted) const {
    std::lock_guard lock(mutex_);
    // A null `after` starts at the first component. Otherwise the search resumes just past `after`
    // in registration order, so feeding each result back in visits every match once.
    auto next = components_.begin();
    if (after != nullptr) {
        next = std::find(components_.begin(), components_.end(), after);
        // An unknown `after` ends the walk with null rather than restarting it.
        if (next == components_.end()) {
            return nullptr;
        }
        ++next;
    }
    const auto found = std::find_if(next, components_.end(), [&](AudioComponent candidate) {
        return matches(candidate->description, wanted);
    });
    return found == components_.end() ? nullptr : *found;
}

void ComponentRegistry::admit(ComponentInstanceRecord* instance) {
    std::lock_guard lock(mutex_);
    liveInstances_.insert(instance);
}

AudioComponent ComponentRegistry::componentOf(AudioComponentInstance instance) const {
    std::lock_guard lock(mutex_);
    // The handle is looked up in the set under the lock before it is dereferenced, so a dead or
    // arbitrary pointer is never read.
    return liveInstances_.count(instance) != 0 ? instance->component : nullptr;
}

ComponentInstanceRecord* ComponentRegistry::beginCall(AudioComponentInstance instance) {
    std::lock_guard lock(mutex_);
    if (liveInstances_.count(instance) == 0) {
        return nullptr;
    }
    // The count is raised under the same lock that retire takes, so a retire racing with this call
    // sees it and answers closeAfterCall.
    ++instance->callsInFlight;
    return instance;
}

bool ComponentRegistry::endCall(ComponentInstanceRecord* instance) {
    std::lock_guard lock(mutex_);
    // Must pair with a successful beginCall. With two calls in flight and a retire between them,
    // the first endCall gives false (one left) and the second gives true.
    --instance->callsInFlight;
    return instance->retired && instance->callsInFlight == 0;
}

ComponentRegistry::Retirement ComponentRegistry::retire(AudioComponentInstance instance) {
    std::lock_guard lock(mutex_);
    // Erasing first stops any new beginCall from succeeding. A second retire of the same handle
    // gives notLive, so Close is decided only once.
    if (liveInstances_.erase(instance) == 0) {
        return Retirement::notLive;
    }
    instance->retired = true;
    return instance->callsInFlight == 0 ? Retirement::closeNow : Retirement::closeAfterCall;
}

} // namespace auwrap
