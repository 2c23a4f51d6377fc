// The editor: a panel in every view that shows it.
#pragma once

#include <AUWrap/Effect.h>

#include <vector>

class MyEditor : public AEffGUIEditor {
public:
    explicit MyEditor(auwrap::Effect& effect) : effect(effect) {}

    void* getPlugIn() override { return &effect; }
    bool getRect(ERect** rect) override;
    bool open(void* parent) override;
    void close() override;
    bool isOpen() override { return !panels.empty(); }
    void idle() override;

private:
    auwrap::Effect& effect;
    ERect rect{0, 0, 200, 320}; // top, left, bottom, right
    std::vector<void*> panels;  // one per open, oldest first
};
