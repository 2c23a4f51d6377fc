#include "ImageLookupInternal.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/auxv.h>

namespace auwrap {

namespace {

const void* baseOfImageContaining(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

} // namespace

std::string canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || realpath(path.c_str(), resolved) == nullptr) {
        return {};
    }
    return resolved;
}

std::string mainExecutablePath() {
    static const std::string path = canonicalPath("/proc/self/exe");
    return path;
}

bool isInMainExecutable(const void* address) {
    // The loader names the executable by argv[0], which may be relative or a bare command
    // name, so the executable is recognised by where it is mapped instead: its program
    // headers lie in its first mapping.
    static const void* const mainBase =
        baseOfImageContaining(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    const void* base = baseOfImageContaining(address);
    return base != nullptr && base == mainBase;
}

std::string imagePathContaining(const void* address) {
    if (isInMainExecutable(address)) {
        return mainExecutablePath();
    }
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return canonicalPath(info.dli_fname);
}

} // namespace auwrap
