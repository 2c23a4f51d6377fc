// A plug-in instance that wants a regular tick from the bundle's shared timer.
// Instances live outside the bundle; they derive from this class and register with
// GlobalTimer_AddInstance. The order of the virtual operations is a binary contract.
#pragma once

class PlugBase {
public:
    virtual ~PlugBase() {}
    /// Called on every tick of the shared timer while the instance is registered.
    virtual void onGlobalTimer() = 0;
};
