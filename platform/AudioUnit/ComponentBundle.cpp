#include "ComponentManifest.h"

#include <AUWrapPlatform/ComponentBundle.h>
#include <AudioUnit/AUComponent.h>
#include <CoreFoundation/CFString.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Failure {
    OSStatus status;
    std::string message;
};

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
    if (!isFolder(bundle)) {
        return Failure{kAudio_FileNotFoundError, "no such folder: " + bundle};
    }
    const std::string infoPlist = bundle + "/Resources/Info.plist";
    if (!isFile(infoPlist)) {
        return Failure{kAudio_FileNotFoundError, "no Info.plist: " + infoPlist};
    }
    std::string error;
    const std::optional<auwrap::ComponentManifest> manifest =
        auwrap::readComponentManifest(infoPlist, error);
    if (!manifest) {
        return Failure{kAudioUnitErr_InvalidFile, error};
    }

    // Never closed: a loaded executable may have registered Objective-C classes, which
    // cannot be unregistered, and components are never unregistered either.
    const std::string executable = bundle + "/" + manifest->executableName;
    void* const library = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        return Failure{kAudioUnitErr_InvalidFile,
                       "cannot load " + executable + ": " + (reason != nullptr ? reason : "")};
    }
    std::vector<AudioComponentFactoryFunction> factories;
    for (const auwrap::ComponentManifestEntry& entry : manifest->components) {
        void* const symbol = dlsym(library, entry.factorySymbol.c_str());
        if (symbol == nullptr) {
            return Failure{kAudioUnitErr_InvalidFile,
                           "no factory '" + entry.factorySymbol + "' in " + executable};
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
