#include "AUWrap/ViewBundle.h"

#include "AUWrap/PropertyAnswer.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace auwrap {

namespace {

// Any function of this executable serves to find it: the SDK is linked into the component.
void anchor() {}

} // namespace

std::string componentFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The loader may have been given a relative path; symbolic links are kept, so that a
    // linked component looks where its installer put its neighbours.
    std::error_code error;
    const std::filesystem::path executable =
        std::filesystem::absolute(info.dli_fname, error).lexically_normal();
    if (error)
        return {};
    // <folder>/Name.component/Name
    return executable.parent_path().string();
}

std::string viewBundleInResources() {
    const std::string folder = componentFolder();
    return folder.empty() ? folder : folder + "/Resources/AUWrapCocoaView.bundle";
}

std::string viewBundleBesideComponent() {
    const std::string folder = componentFolder();
    if (folder.empty())
        return folder;
    return (std::filesystem::path(folder).parent_path() / "AUWrapCocoaView.bundle").string();
}

std::string viewBundleExecutable(const std::string& bundlePath) {
    return bundlePath + "/AUWrapCocoaView";
}

// The caller owns both references it receives, so each answer makes its own.
OSStatus answerCocoaView(const std::string& bundlePath, void* outData, UInt32* ioDataSize) {
    if (*ioDataSize < sizeof(AudioUnitCocoaViewInfo))
        return kAudioUnitErr_InvalidParameter;
    if (bundlePath.empty())
        return kAudioUnitErr_InvalidProperty;
    CFURLRef location = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bundlePath.data()),
        static_cast<CFIndex>(bundlePath.size()), true);
    if (location == nullptr)
        return kAudioUnitErr_InvalidProperty;
    CFStringRef factoryClass = static_cast<CFStringRef>(CFRetain(CFSTR("AUWrapCocoaViewFactory")));
    return answerProperty(AudioUnitCocoaViewInfo{location, {factoryClass}}, outData, ioDataSize);
}

} // namespace auwrap
