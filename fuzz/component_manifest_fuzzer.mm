// Reads arbitrary bytes as a component's Info.plist, the way the component loader does, and
// registers what it accepts, holding both to their promises: a refusal says why in one short
// line; an accepted manifest names an executable inside the bundle, between 1 and 256
// components with four printable characters in each code and bounded, valid text, and every
// one of them is found again in the registry by its description, under its name. Loading the
// executable stays out: the component loader's tests cover it.
#include "ComponentManifest.h"

#include <AudioUnit/AudioComponent.h>
#include <CoreFoundation/CFString.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// libFuzzer keeps the input that made the program abort, so a broken promise is reported and
// reproduced like a crash.
void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

bool isPrintableCode(OSType code) {
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = (code >> shift) & 0xff;
        if (c < ' ' || c > '~')
            return false;
    }
    return true;
}

// Never instantiated: the fuzzer registers components, it does not make them.
AudioComponentPlugInInterface* unusedFactory(const AudioComponentDescription*) {
    return nullptr;
}

std::string nameOf(AudioComponent component) {
    CFStringRef name = nullptr;
    if (AudioComponentCopyName(component, &name) != noErr || name == nullptr)
        return {};
    const char* bytes = CFStringGetCStringPtr(name, kCFStringEncodingUTF8);
    std::string text = bytes != nullptr ? bytes : "";
    CFRelease(name);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::optional<auwrap::ComponentManifest> manifest =
        auwrap::readComponentManifestData(data, size, error);
    if (!manifest) {
        require(!error.empty(), "a refusal says why");
        require(error.find('\n') == std::string::npos, "a refusal is one line");
        require(error.size() < 512, "a refusal is short, whatever the input holds");
        return 0;
    }
    require(error.empty(), "an accepted manifest reports nothing");
    const std::string& executable = manifest->executableName;
    require(!executable.empty() && executable.find('/') == std::string::npos && executable != "." &&
                executable != "..",
            "the executable lies in the bundle's own folder");
    require(!manifest->components.empty() && manifest->components.size() <= 256,
            "between 1 and 256 components");
    for (const auwrap::ComponentManifestEntry& entry : manifest->components) {
        const AudioComponentDescription& description = entry.description;
        require(isPrintableCode(description.componentType) &&
                    isPrintableCode(description.componentSubType) &&
                    isPrintableCode(description.componentManufacturer),
                "codes are four printable characters");
        require(!entry.name.empty() && entry.name.size() <= 1024, "the name is bounded");
        require(!entry.factorySymbol.empty() && entry.factorySymbol.size() <= 1024,
                "the factory's name is bounded");

        CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, entry.name.c_str(),
                                                     kCFStringEncodingUTF8);
        require(name != nullptr, "the name is valid UTF-8");
        const AudioComponent registered =
            AudioComponentRegister(&description, name, entry.version, unusedFactory);
        CFRelease(name);
        require(registered != nullptr, "an accepted component registers");
        const AudioComponentDescription exact = {description.componentType,
                                                 description.componentSubType,
                                                 description.componentManufacturer, 0, 0};
        bool found = false;
        for (AudioComponent next = AudioComponentFindNext(nullptr, &exact); next != nullptr;
             next = AudioComponentFindNext(next, &exact))
            found = found || next == registered;
        require(found, "a registered component is found by its description");
        require(!nameOf(registered).empty(), "a registered component has its name");
    }
    return 0;
}
