// The demo watched through the SDK's editor monitor, under the demo's names, and the
// schedule of its editor's rectangle, so that a watching host knows what to expect.
#pragma once

#include <AUWrap/EditorMonitor.h>

using DemoEffectMonitor = AUWrapEditorMonitor;
using DemoEffectEvent = AUWrapEditorEvent;
using DemoEffectRect = AUWrapEditorRect;
using DemoEffectEventCallback = AUWrapEditorEventCallback;

enum { kDemoEffectMonitorProperty = kAUWrapEditorMonitorProperty };
enum : uint32_t { kDemoEffectMonitorMagic = kAUWrapEditorMonitorMagic };

/// The editor starts at (0, 0) with the initial size, and every kDemoEditorResizeInterval-th
/// idle it grows by the step, then shrinks back, alternately.
enum {
    kDemoEditorInitialWidth = 400,
    kDemoEditorInitialHeight = 300,
    kDemoEditorResizeInterval = 16,
    kDemoEditorResizeStepWidth = 40,
    kDemoEditorResizeStepHeight = 20,
};
