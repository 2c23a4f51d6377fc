// Internal: where the parts of a bundle folder lie, read from the folder and its
// Info.plist. A bundle is Name.<any extension>/Contents/ holding Info.plist, the
// executable in Linux/<CFBundleExecutable> and the resources in Resources/.
#pragma once

#include <Foundation/PropertyList.h>

#include <optional>
#include <string>

namespace auwrap {

struct BundleContents {
    std::string path; ///< canonical
    std::string resourcePath;
    std::string executablePath; ///< empty when Info.plist names no executable
    std::optional<plist::Value> info;
};

/// The bundle at `path`; nothing when the folder or its Info.plist is missing, unreadable,
/// or not a dictionary.
std::optional<BundleContents> readBundleContents(const std::string& path);

/// The running program seen as a bundle: the executable's folder, which is also where its
/// resources lie. It has no Info.plist.
BundleContents mainProgramContents();

} // namespace auwrap
