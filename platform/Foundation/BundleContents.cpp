/*
 * Locates a bundle's parts. The folder is made canonical, and its Contents/Info.plist must exist
 * and parse to a dictionary. The resource and executable paths are then built from the folder and
 * CFBundleExecutable. The running program is described from its executable's own folder instead.
 */
#include "BundleContentsInternal.h"

#include "ImageLookupInternal.h"

#include <cstdio>
#include <unistd.h>

namespace auwrap {

std::optional<BundleContents> readBundleContents(const std::string& path) {
    BundleContents contents;
    contents.path = canonicalPath(path);
    // A path that does not exist canonicalises to empty and is refused quietly.
    if (contents.path.empty()) {
        return std::nullopt;
    }
    const std::string infoPath = contents.path + "/Contents/Info.plist";
    // A folder that is no bundle at all is answered quietly; a bundle whose Info.plist
    // cannot be read is worth a line.
    if (access(infoPath.c_str(), F_OK) != 0) {
        return std::nullopt;
    }
    std::string error;
    contents.info = plist::readPropertyListFile(infoPath, &error);
    if (!contents.info) {
        std::fprintf(stderr, "NSBundle: %s: %s\n", infoPath.c_str(), error.c_str());
        return std::nullopt;
    }
    if (contents.info->asDictionary() == nullptr) {
        std::fprintf(stderr, "NSBundle: %s does not hold a dictionary\n", infoPath.c_str());
        return std::nullopt;
    }
    contents.resourcePath = contents.path + "/Contents/Resources";
    // A missing or non-string CFBundleExecutable leaves executablePath empty.
    if (const std::string* executable = contents.info->findString("CFBundleExecutable")) {
        contents.executablePath = contents.path + "/Contents/Linux/" + *executable;
    }
    return contents;
}

BundleContents mainProgramContents() {
    BundleContents contents;
    contents.executablePath = mainExecutablePath();
    contents.path = contents.executablePath.substr(0, contents.executablePath.rfind('/'));
    // Resources lie beside the executable, and info stays empty.
    contents.resourcePath = contents.path;
    return contents;
}

} // namespace auwrap
