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

/// Reads and checks the whole plist; on any fault answers nothing and puts one line that
/// names it in `error`.
std::optional<ComponentManifest> readComponentManifest(const std::string& infoPlistPath,
                                                       std::string& error);

} // namespace auwrap
