// The bundle's shared 10 ms timer: every registered plug-in instance is called once per
// tick, in order of registration, on the run loop of the thread that registers them.
// The view bundle exports these functions under their C++ names: a binary contract with
// every component (a component reaches them at run time; see AUWrap/SharedTimer.h).
#pragma once

#include <AUWrap/PlugBase.h>
#include <CoreFoundation/CoreFoundation.h>

#define GLOBALTIMER_EXPORT __attribute__((visibility("default")))

/// Registers `instance` for ticks. A null instance is ignored. The first registration's
/// thread owns the module for the life of the process: the ticks come on its run loop, and
/// registration calls from any other thread are refused and change nothing.
GLOBALTIMER_EXPORT void GlobalTimer_AddInstance(PlugBase* instance);
/// Removes every registration of `instance`; it is not called again, not even later in
/// a tick that is in progress. Refused, like an add, on any thread but the owner's.
GLOBALTIMER_EXPORT void GlobalTimer_RemoveInstance(PlugBase* instance);
/// The shared timer's callout: ticks every registered instance once.
GLOBALTIMER_EXPORT void TimerProc(CFRunLoopTimerRef timer, void* info);
