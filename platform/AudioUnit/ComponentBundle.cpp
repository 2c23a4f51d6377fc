#include "ComponentManifest.h"

#include <AUWrapPlatform/ComponentBundle.h>
#include <AudioUnit/AUComponent.h>
#include <CoreFoundation/CFString.h>

#include <AUWrapPlatform/LoadableExecutable.h>

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Failure {
    OSStatus status;
    std::string message;
};

// What stat says of a path: 0 for a match, or the errno that explains why not (ENOTDIR
// or EISDIR for an entry of the other kind).
int statKind(const std::string& path, bool folder) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno;
    if (folder)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return S_ISREG(info.st_mode) ? 0 : EISDIR;
}

// A path the system cannot take is said to be too long, not to be missing.
Failure missing(const std::string& what, const std::string& path, int error) {
    if (error == ENAMETOOLONG)
        return {kAudio_FileNotFoundError, "path too long (" + std::to_string(path.size()) +
                                              " bytes; the system takes " +
                                              std::to_string(PATH_MAX - 1) + "): " + path};
    return {kAudio_FileNotFoundError, what + path};
}

// The factory must be a function of the component's own executable: dlsym also finds what
// the executable's libraries define, the C library's functions and data among them.
void* ownFactoryFunction(void* library, const std::string& name) {
    void* const symbol = dlsym(library, name.c_str());
    if (symbol == nullptr)
        return nullptr;
    link_map* own = nullptr;
    link_map* found = nullptr;
    Dl_info info;
    void* entry = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
        dladdr1(symbol, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0 ||
        dladdr1(symbol, &info, &entry, RTLD_DL_SYMENT) == 0 || found != own || entry == nullptr)
        return nullptr;
    const unsigned type = ELF64_ST_TYPE(static_cast<const ElfW(Sym)*>(entry)->st_info);
    return type == STT_FUNC || type == STT_GNU_IFUNC ? symbol : nullptr;
}

CFStringRef makeString(const std::string& text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

// Everything is checked and every factory found before the first component is registered,
// so that a faulty bundle leaves the registry as it was.
std::optional<Failure> registerBundle(std::string bundle, AudioComponent* outFirst) {
    while (bundle.size() > 1 && bundle.back() == '/') {
        bundle.pop_back();
    }
    if (const int error = statKind(bundle, true)) {
        return missing("no such folder: ", bundle, error);
    }
    const std::string infoPlist = bundle + "/Resources/Info.plist";
    if (const int error = statKind(infoPlist, false)) {
        return missing("no Info.plist: ", infoPlist, error);
    }
    std::string error;
    const std::optional<auwrap::ComponentManifest> manifest =
        auwrap::readComponentManifest(infoPlist, error);
    if (!manifest) {
        return Failure{kAudioUnitErr_InvalidFile, error};
    }

    const std::string executable = bundle + "/" + manifest->executableName;
    char fault[512];
    if (!AUWrapCheckLoadableExecutable(executable.c_str(), fault, sizeof(fault))) {
        return Failure{kAudioUnitErr_InvalidFile, "cannot load " + executable + ": " + fault};
    }
    // Never closed: a loaded executable may have registered Objective-C classes, which
    // cannot be unregistered, and components are never unregistered either.
    void* const library = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        return Failure{kAudioUnitErr_InvalidFile,
                       "cannot load " + executable + ": " + (reason != nullptr ? reason : "")};
    }
    std::vector<AudioComponentFactoryFunction> factories;
    for (const auwrap::ComponentManifestEntry& entry : manifest->components) {
        void* const symbol = ownFactoryFunction(library, entry.factorySymbol);
        if (symbol == nullptr) {
            return Failure{kAudioUnitErr_InvalidFile,
                           "no factory function '" + entry.factorySymbol + "' in " + executable};
        }
        factories.push_back(reinterpret_cast<AudioComponentFactoryFunction>(symbol));
    }

    for (size_t index = 0; index < factories.size(); ++index) {
        const auwrap::ComponentManifestEntry& entry = manifest->components[index];
        CFStringRef name = makeString(entry.name);
        const AudioComponent component =
            AudioComponentRegister(&entry.description, name, entry.version, factories[index]);
        if (name != nullptr) {
            CFRelease(name);
        }
        if (index == 0 && outFirst != nullptr) {
            *outFirst = component;
        }
    }
    return std::nullopt;
}

} // namespace

OSStatus AUWrapRegisterComponentBundle(const char* bundlePath, AudioComponent* outFirst,
                                       char* errorBuffer, size_t errorBufferSize) {
    if (outFirst != nullptr) {
        *outFirst = nullptr;
    }
    const std::optional<Failure> failure = bundlePath != nullptr && bundlePath[0] != '\0'
                                               ? registerBundle(bundlePath, outFirst)
                                               : Failure{kAudio_ParamError, "no bundle path given"};
    if (errorBuffer != nullptr && errorBufferSize > 0) {
        std::snprintf(errorBuffer, errorBufferSize, "%s", failure ? failure->message.c_str() : "");
    }
    return failure ? failure->status : noErr;
}
