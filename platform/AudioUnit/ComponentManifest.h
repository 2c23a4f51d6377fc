// What a component bundle's Info.plist says about the components in it. Internal to the
// platform library.
#pragma once

#include <AudioUnit/AudioComponent.h>

#include <optional>
#include <string>
#include <vector>

namespace auwrap {

struct ComponentManifestEntry {
    AudioComponentDescription description;
    std::string name;
    UInt32 version;
    std::string factorySymbol;
};

struct ComponentManifest {
    std::string executableName;
    std::vector<ComponentManifestEntry> components; ///< never empty
};

/// Reads and checks the whole plist, XML or binary; on any fault answers nothing and puts one
/// line that names it in `error`. Everything in it is taken for untrusted: a value of the
/// wrong kind, out of range or oversized is a fault.
std::optional<ComponentManifest> readComponentManifest(const std::string& infoPlistPath,
                                                       std::string& error);
/// The same for the plist's bytes.
std::optional<ComponentManifest> readComponentManifestData(const void* bytes, size_t size,
                                                           std::string& error);

} // namespace auwrap
