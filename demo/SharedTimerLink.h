// The demo instance's registration with the shared 10 ms timer of the view bundle.
#pragma once

#include "PlugBase.h"

#include <string>

/// Registers one instance at most once, and only when the view bundle is already loaded
/// in the process: the component never loads the bundle itself, that is the host's
/// business. Without the bundle the instance simply gets no ticks.
class SharedTimerLink {
public:
    SharedTimerLink(PlugBase& instance, std::string viewExecutablePath);
    /// Deregisters, so that no tick can reach an instance that is gone.
    ~SharedTimerLink();
    SharedTimerLink(const SharedTimerLink&) = delete;
    SharedTimerLink& operator=(const SharedTimerLink&) = delete;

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
