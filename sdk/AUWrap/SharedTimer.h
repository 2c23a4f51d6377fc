// A component instance's registration with the view bundle's shared 10 ms timer
// (AUWrap/GlobalTimer.h). The component does not link against the bundle: the host loads
// it, and this finds the registration calls in it.
#pragma once

#include <AUWrap/PlugBase.h>

#include <string>

namespace auwrap {

/// Registers one instance at most once, and only when the view bundle is already loaded
/// in the process: the component never loads the bundle itself, that is the host's
/// business. Without the bundle the instance simply gets no ticks.
class SharedTimer {
public:
    /// `viewBundlePath` is the bundle's folder (AUWrap/ViewBundle.h).
    SharedTimer(PlugBase& instance, const std::string& viewBundlePath);
    /// Deregisters, so that no tick can reach an instance that is gone.
    ~SharedTimer();
    SharedTimer(const SharedTimer&) = delete;
    SharedTimer& operator=(const SharedTimer&) = delete;

    /// Registers the instance unless it is registered already or the bundle is absent.
    void attach();
    void detach();
    bool isAttached() const { return library != nullptr; }

private:
    using RemoveInstance = void (*)(PlugBase*);

    PlugBase& instance;
    std::string viewExecutable;
    // Held while registered, so that the bundle cannot go while it still calls us.
    void* library = nullptr;
    RemoveInstance removeInstance = nullptr;
};

} // namespace auwrap
