#include "DemoEditor.h"

#include "DemoEffectEvents.h"

#include <AUWrap/SharedTimer.h>

namespace {

constexpr const char* kPlugInName = "DemoEffect";

} // namespace

DemoEditor::DemoEditor(void* owningPlugIn, DemoEffectMonitor& editorMonitor,
                       auwrap::SharedTimer& instanceTimer)
    : plugIn(owningPlugIn), monitor(editorMonitor),
      sharedTimer(instanceTimer), rect{0, 0, kDemoEditorInitialHeight, kDemoEditorInitialWidth} {
    publishRect();
}

bool DemoEditor::getRect(ERect** outRect) {
    ++monitor.getRectCalls;
    if (outRect == nullptr)
        return false;
    *outRect = &rect;
    return true;
}

bool DemoEditor::open(void* parent) {
    ++monitor.openCalls;
    monitor.lastOpenParent = parent;
    if (openCount++ == 0) {
        sharedTimer.attach();
        monitor.sharedTimerRegistered = sharedTimer.isAttached();
    }
    if (std::unique_ptr<EditorPanel> panel = EditorPanel::addTo(parent, panelContent()))
        panels.push_back(std::move(panel));
    notifyMonitor(monitor, DemoEffectEvent::open);
    return true;
}

void DemoEditor::close() {
    ++monitor.closeCalls;
    // A close without an open is counted but cannot end anyone else's registration.
    if (openCount > 0 && --openCount == 0) {
        sharedTimer.detach();
        monitor.sharedTimerRegistered = false;
    }
    // A close names no view; views close in the order they were opened in, so the oldest
    // panel goes. Each panel keeps its view alive, so a parent that went first harms none.
    if (!panels.empty())
        panels.pop_front();
    notifyMonitor(monitor, DemoEffectEvent::close);
}

void DemoEditor::idle() {
    ++monitor.idleCalls;
    notifyMonitor(monitor, DemoEffectEvent::idle);
    if (++idleCount % kDemoEditorResizeInterval == 0)
        resize();
    showPanels();
}

void DemoEditor::resize() {
    const int direction = growNext ? 1 : -1;
    growNext = !growNext;
    rect.right = static_cast<int16_t>(rect.right + direction * kDemoEditorResizeStepWidth);
    rect.bottom = static_cast<int16_t>(rect.bottom + direction * kDemoEditorResizeStepHeight);
    publishRect();
    notifyMonitor(monitor, DemoEffectEvent::rectChange);
}

void DemoEditor::publishRect() {
    monitor.editorRect = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

EditorPanelContent DemoEditor::panelContent() const {
    return {kPlugInName, rect.right - rect.left, rect.bottom - rect.top, idleCount};
}

void DemoEditor::showPanels() {
    const EditorPanelContent content = panelContent();
    for (const std::unique_ptr<EditorPanel>& panel : panels)
        panel->show(content);
}
