// The demo's plug-in object: what the view reaches through the editor property, and what
// the view bundle's shared timer ticks.
#pragma once

#include "DemoEditor.h"
#include "DemoEffectMonitor.h"

#include <AUWrap/AEffGUIEditor.h>
#include <AUWrap/PlugBase.h>
#include <AUWrap/SharedTimer.h>

#include <string>

class DemoPlugIn : public AUPlugInObject, public PlugBase {
public:
    /// `viewBundlePath` is where the view bundle lies; the shared timer lives in it.
    explicit DemoPlugIn(const std::string& viewBundlePath);
    ~DemoPlugIn() override;
    DemoPlugIn(const DemoPlugIn&) = delete;
    DemoPlugIn& operator=(const DemoPlugIn&) = delete;

    AEffGUIEditor* getEditor() override { return &editor; }
    void onGlobalTimer() override;

    DemoEffectMonitor* monitorAddress() { return &monitor; }

private:
    DemoEffectMonitor monitor;
    auwrap::SharedTimer sharedTimer;
    DemoEditor editor;
};
