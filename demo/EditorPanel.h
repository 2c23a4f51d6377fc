// The demo editor's picture: a panel it adds to each view it is opened in. Plain C++ in
// front, so that the plug-in logic stays free of Objective-C; the panel is an NSView.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

struct EditorPanelContent {
    std::string name;
    int width = 0;
    int height = 0;
    uint64_t idles = 0;
};

class EditorPanel {
public:
    /// Adds a panel to `parentView`, an NSView. Answers null for no parent.
    static std::unique_ptr<EditorPanel> addTo(void* parentView, const EditorPanelContent& content);
    /// Takes the panel out of its parent, if it is still in one.
    ~EditorPanel();
    EditorPanel(const EditorPanel&) = delete;
    EditorPanel& operator=(const EditorPanel&) = delete;

    /// Sizes the panel to the content's rectangle, at the parent's origin, and redraws it
    /// when there is a display; without one nothing is drawn.
    void show(const EditorPanelContent& content);

private:
    explicit EditorPanel(void* panelView) : view(panelView) {}

    /// The panel view, retained: it outlives a parent that goes first.
    void* view;
};
