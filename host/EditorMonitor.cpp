#include "EditorMonitor.h"

AUWrapEditorMonitor* findEditorMonitor(AudioUnit unit) {
    AUWrapEditorMonitor* monitor = nullptr;
    UInt32 size = sizeof(monitor);
    if (AudioUnitGetProperty(unit, kAUWrapEditorMonitorProperty, kAudioUnitScope_Global, 0,
                             &monitor, &size) != noErr ||
        size != sizeof(monitor) || monitor == nullptr)
        return nullptr;
    // A monitor of another layout would be misread field by field.
    if (monitor->magic != kAUWrapEditorMonitorMagic || monitor->size != sizeof(AUWrapEditorMonitor))
        return nullptr;
    return monitor;
}

EditorCounters readEditorCounters(const AUWrapEditorMonitor& monitor) {
    const AUWrapEditorRect& rect = monitor.editorRect;
    return {monitor.openCalls,
            monitor.closeCalls,
            monitor.idleCalls,
            monitor.globalTicks,
            {static_cast<double>(rect.x), static_cast<double>(rect.y),
             static_cast<double>(rect.width), static_cast<double>(rect.height)}};
}
