#include "AUWrap/SharedTimer.h"

#include "AUWrap/ViewBundle.h"

#include <dlfcn.h>

namespace auwrap {

namespace {

// The bundle exports these under their C++ names; the component does not link against the
// bundle, so it looks them up by their mangled names.
const char* const kAddInstanceSymbol = "_Z23GlobalTimer_AddInstanceP8PlugBase";
const char* const kRemoveInstanceSymbol = "_Z26GlobalTimer_RemoveInstanceP8PlugBase";

} // namespace

SharedTimer::SharedTimer(PlugBase& timedInstance, const std::string& viewBundlePath)
    : instance(timedInstance), viewExecutable(viewBundleExecutable(viewBundlePath)) {}

SharedTimer::~SharedTimer() {
    detach();
}

void SharedTimer::attach() {
    if (library != nullptr)
        return;
    void* const bundle = dlopen(viewExecutable.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (bundle == nullptr)
        return;
    using AddInstance = void (*)(PlugBase*);
    const auto add = reinterpret_cast<AddInstance>(dlsym(bundle, kAddInstanceSymbol));
    const auto remove = reinterpret_cast<RemoveInstance>(dlsym(bundle, kRemoveInstanceSymbol));
    if (add == nullptr || remove == nullptr) {
        dlclose(bundle);
        return;
    }
    add(&instance);
    library = bundle;
    removeInstance = remove;
}

void SharedTimer::detach() {
    if (library == nullptr)
        return;
    removeInstance(&instance);
    dlclose(library);
    library = nullptr;
    removeInstance = nullptr;
}

} // namespace auwrap
