#include "ViewBundleLocation.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

// Any function of this executable serves to find it.
void anchor() {}

} // namespace

std::string viewBundlePathBesideComponent() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The loader may have been given a relative path; symbolic links are kept, so that a
    // linked component looks beside the link, where its installer put the bundle.
    std::error_code error;
    const std::filesystem::path executable =
        std::filesystem::absolute(info.dli_fname, error).lexically_normal();
    if (error)
        return {};
    // <folder>/DemoEffect.component/DemoEffect
    const std::filesystem::path folder = executable.parent_path().parent_path();
    return (folder / "AUWrapCocoaView.bundle").string();
}

std::string viewBundleExecutablePath(const std::string& bundlePath) {
    return bundlePath + "/AUWrapCocoaView";
}
