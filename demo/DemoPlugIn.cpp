#include "DemoPlugIn.h"

#include "DemoEffectEvents.h"

DemoPlugIn::DemoPlugIn(const std::string& viewBundlePath)
    : monitor{}, sharedTimer(*this, viewBundlePath),
      editor(static_cast<AUPlugInObject*>(this), monitor, sharedTimer) {
    monitor.magic = kDemoEffectMonitorMagic;
    monitor.size = sizeof(DemoEffectMonitor);
}

// A host may dispose of the instance while a view still shows its editor; the shared
// timer must not keep calling an instance that is gone.
DemoPlugIn::~DemoPlugIn() {
    sharedTimer.detach();
}

void DemoPlugIn::onGlobalTimer() {
    ++monitor.globalTicks;
    notifyMonitor(monitor, DemoEffectEvent::tick);
}
