// The demo's editor: it records every call a view makes and changes its rectangle now and
// then, so that a host can see the view follow it; in each view it is opened in it shows a
// panel with its name, its size and its count of idles.
#pragma once

#include "DemoEffectMonitor.h"
#include "EditorPanel.h"

#include <AUWrap/AEffGUIEditor.h>

#include <deque>
#include <memory>

namespace auwrap {
class SharedTimer;
}

class DemoEditor : public AEffGUIEditor {
public:
    DemoEditor(void* owningPlugIn, DemoEffectMonitor& monitor, auwrap::SharedTimer& sharedTimer);

    void* getPlugIn() override { return plugIn; }
    bool getRect(ERect** rect) override;
    /// Several views may show the one editor: each open counts, and the instance joins the
    /// shared timer with the first of them.
    bool open(void* parent) override;
    /// The instance leaves the shared timer with the close that matches the last open.
    void close() override;
    bool isOpen() override { return openCount > 0; }
    void idle() override;

private:
    void resize();
    void publishRect();
    EditorPanelContent panelContent() const;
    void showPanels();

    void* plugIn;
    DemoEffectMonitor& monitor;
    auwrap::SharedTimer& sharedTimer;
    ERect rect;
    int openCount = 0;
    // Kept apart from the monitor's count, which the host can write to.
    uint64_t idleCount = 0;
    bool growNext = true;
    /// One per open, oldest first.
    std::deque<std::unique_ptr<EditorPanel>> panels;
};
