// How a host watches the demo effect's editor: a private property hands out a monitor
// that the instance keeps up to date. Plain C++; the demo answers it, nobody else does.
#pragma once

#include <stdint.h>

/// Audio unit property (global scope, element 0) whose value is the address of the
/// instance's DemoEffectMonitor: one pointer. The monitor lives as long as the instance.
enum { kDemoEffectMonitorProperty = 64000 };

/// The first word of every monitor, so that a host can tell one from whatever another
/// component might answer for the same property number.
enum : uint32_t { kDemoEffectMonitorMagic = 0x444d6f6e }; // 'DMon'

/// The editor's rectangle schedule, so that a watching host knows what to expect: it
/// starts at (0, 0) with the initial size, and every kDemoEditorResizeInterval-th idle it
/// grows by the step, then shrinks back, alternately.
enum {
    kDemoEditorInitialWidth = 400,
    kDemoEditorInitialHeight = 300,
    kDemoEditorResizeInterval = 16,
    kDemoEditorResizeStepWidth = 40,
    kDemoEditorResizeStepHeight = 20,
};

enum class DemoEffectEvent : uint32_t {
    open,       ///< the editor was opened (once per view that shows it)
    close,      ///< the editor was closed
    idle,       ///< the editor was idled
    rectChange, ///< the editor's rectangle changed; editorRect holds the new one
    tick,       ///< the instance got a tick of the view bundle's shared timer
};

struct DemoEffectRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct DemoEffectMonitor;

/// Called on the thread of the event, after the monitor has been updated for it.
typedef void (*DemoEffectEventCallback)(void* context, DemoEffectEvent event,
                                        const DemoEffectMonitor* monitor);

struct DemoEffectMonitor {
    uint32_t magic; ///< kDemoEffectMonitorMagic
    uint32_t size;  ///< sizeof(DemoEffectMonitor) as the component was built
    uint64_t openCalls;
    uint64_t closeCalls;
    uint64_t idleCalls;
    uint64_t getRectCalls;
    uint64_t globalTicks;
    DemoEffectRect editorRect;
    /// The parent the editor was last opened in: the view's id.
    void* lastOpenParent;
    /// Whether the instance is registered with the view bundle's shared timer right now.
    bool sharedTimerRegistered;
    /// Set by the host, null when nobody listens.
    DemoEffectEventCallback eventCallback;
    void* eventContext;
};
