// Reading the editor counters of components that offer a monitor (every component built
// with the SDK).
#pragma once

#include "Report.h"

#include <AUWrap/EditorMonitor.h>

#include <AudioUnit/AudioUnit.h>

/// The instance's monitor, or null when the component has none (one built without the
/// SDK) or answers something that is not one.
AUWrapEditorMonitor* findEditorMonitor(AudioUnit unit);

EditorCounters readEditorCounters(const AUWrapEditorMonitor& monitor);
