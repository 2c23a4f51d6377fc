// An in-process audio unit whose plug-in object and editor record what the view does.
#pragma once

#include <AUWrap/AEffGUIEditor.h>
#include <AudioUnit/AudioUnit.h>

#include <functional>
#include <string>
#include <vector>

/// An editor that records its calls. Its rectangle can be changed between calls, and it
/// can be told to supply none.
class FakeEditor : public AEffGUIEditor {
public:
    void* getPlugIn() override { return nullptr; }
    bool getRect(ERect** out) override {
        calls.push_back("getRect");
        *out = suppliesRect ? &rect : nullptr;
        return suppliesRect;
    }
    bool open(void* parent) override {
        calls.push_back("open");
        openParents.push_back(parent);
        return true;
    }
    void close() override { calls.push_back("close"); }
    bool isOpen() override { return false; }
    /// Runs `onIdle` after recording the call. The action may destroy this editor: it runs
    /// from a copy, and nothing of the editor is touched after it.
    void idle() override {
        calls.push_back("idle");
        if (onIdle) {
            const std::function<void()> action = onIdle;
            action();
        }
    }

    int count(const std::string& call) const;
    void setRect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
        rect = {top, left, bottom, right};
    }

    ERect rect = {0, 0, 300, 400};
    bool suppliesRect = true;
    std::vector<std::string> calls;
    std::vector<void*> openParents;
    std::function<void()> onIdle;
};

class FakePlugIn : public AUPlugInObject {
public:
    AEffGUIEditor* getEditor() override { return editor; }
    AEffGUIEditor* editor = nullptr;
};

/// One live instance of a registered test component. Property kEditorProperty answers
/// `plugInAnswer` while `answersEditorProperty` is set; every other read is refused.
class FakeAudioUnit {
public:
    FakeAudioUnit();
    ~FakeAudioUnit();
    FakeAudioUnit(const FakeAudioUnit&) = delete;
    FakeAudioUnit& operator=(const FakeAudioUnit&) = delete;

    AudioUnit handle() const { return instance; }
    /// Disposes the instance early; the handle becomes dead.
    void dispose();

    FakeEditor editor;
    FakePlugIn plugIn;
    AUPlugInObject* plugInAnswer = &plugIn;
    bool answersEditorProperty = true;

private:
    AudioUnit instance = nullptr;
};
