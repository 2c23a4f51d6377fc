// Telling the host's listener, if any, what just happened.
#pragma once

#include "DemoEffectMonitor.h"

inline void notifyMonitor(const DemoEffectMonitor& monitor, DemoEffectEvent event) {
    if (monitor.eventCallback != nullptr)
        monitor.eventCallback(monitor.eventContext, event, &monitor);
}
