// How a host watches what a view bundle does to a component's editor: the component hands
// out, through a property of its own, a monitor that it keeps up to date. Every component
// built with this SDK answers it (AUWrap/Effect.h); the host's report and its checks read
// it. Plain C, so that any host can read it. The layout is a binary contract between the
// component and the host: keep it.
#pragma once

#include <stdint.h>

/// Audio unit property (global scope, element 0) whose value is the address of the
/// instance's AUWrapEditorMonitor: one pointer. The monitor lives as long as the instance.
enum { kAUWrapEditorMonitorProperty = 64000 };

/// The first word of every monitor, so that a host can tell one from whatever another
/// component might answer for the same property number.
enum : uint32_t { kAUWrapEditorMonitorMagic = 0x444d6f6e }; // 'DMon'

enum class AUWrapEditorEvent : uint32_t {
    open,       ///< the editor was opened (once per view that shows it)
    close,      ///< the editor was closed
    idle,       ///< the editor was idled
    rectChange, ///< the editor's rectangle changed; editorRect holds the new one
    tick,       ///< the instance got a tick of the view bundle's shared timer
};

struct AUWrapEditorRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct AUWrapEditorMonitor;

/// Called on the thread of the event, after the monitor has been updated for it.
typedef void (*AUWrapEditorEventCallback)(void* context, AUWrapEditorEvent event,
                                          const AUWrapEditorMonitor* monitor);

struct AUWrapEditorMonitor {
    uint32_t magic; ///< kAUWrapEditorMonitorMagic
    uint32_t size;  ///< sizeof(AUWrapEditorMonitor) as the component was built
    uint64_t openCalls;
    uint64_t closeCalls;
    uint64_t idleCalls;
    uint64_t getRectCalls;
    uint64_t globalTicks;
    AUWrapEditorRect editorRect;
    /// The parent the editor was last opened in: the view's id.
    void* lastOpenParent;
    /// Whether the instance is registered with the view bundle's shared timer right now.
    bool sharedTimerRegistered;
    /// Set by the host, null when nobody listens.
    AUWrapEditorEventCallback eventCallback;
    void* eventContext;
};
