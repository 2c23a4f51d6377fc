// Reading the demo editor's counters, for components that offer them.
#pragma once

#include "DemoEffectMonitor.h"
#include "Report.h"

#include <AudioUnit/AudioUnit.h>

/// The instance's monitor, or null when the component has none (any component but the
/// demo) or answers something that is not one.
DemoEffectMonitor* findEditorMonitor(AudioUnit unit);

EditorCounters readEditorCounters(const DemoEffectMonitor& monitor);
