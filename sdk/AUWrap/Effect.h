// The audio-unit side of a component with an editor, done once: derive from auwrap::Effect,
// give it your editor, and name the factory with AUWRAP_EFFECT_FACTORY. An instance then
//   - answers property 5000 (kEditorProperty) with the plug-in object, through which the view
//     bundle reaches the editor;
//   - answers kAudioUnitProperty_CocoaUI with the view bundle in the component's Resources;
//   - answers the editor monitor (AUWrap/EditorMonitor.h), so that hosts and checks see what
//     the view did to the editor: every call reaches your editor through a watching editor
//     that counts it;
//   - hands any other property to getProperty.
#pragma once

#include <AUWrap/AEffGUIEditor.h>
#include <AUWrap/EditorMonitor.h>
#include <AUWrap/PlugBase.h>
#include <AUWrap/PropertyAnswer.h>
#include <AUWrap/SharedTimer.h>
#include <AUWrap/ViewBundle.h>

#include <AudioUnit/AudioUnit.h>

namespace auwrap {

class Effect;

/// Stands between the view and the effect's editor: forwards every call and keeps the
/// monitor up to date.
class WatchedEditor final : public AEffGUIEditor {
public:
    explicit WatchedEditor(Effect& effect) : effect(effect) {}

    void* getPlugIn() override;
    bool getRect(ERect** rect) override;
    bool open(void* parent) override;
    void close() override;
    bool isOpen() override;
    void idle() override;

private:
    void publishRect(const ERect& rect);

    Effect& effect;
};

class Effect : public AUPlugInObject, public PlugBase {
public:
    Effect();
    ~Effect() override;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    /// Your editor, or null when the effect has none. Asked on every call the view makes.
    virtual AEffGUIEditor* editor() = 0;
    /// Called on every tick of the shared 10 ms timer while joined.
    virtual void onTick() {}
    /// Any property but the three the SDK answers; global scope and element 0 are not
    /// checked for you. By default: kAudioUnitErr_InvalidProperty.
    virtual OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, void* outData, UInt32* ioDataSize);

    /// Joins the view bundle's shared 10 ms timer, when the host has loaded the bundle; a
    /// second join does nothing. Leave it before the view goes (in the editor's close), or
    /// the timer stays on the host's loop after the last view.
    void joinSharedTimer();
    void leaveSharedTimer();

    /// Where the component's view bundle lies.
    const std::string& viewBundlePath() const { return viewBundle; }
    const AUWrapEditorMonitor& editorMonitor() const { return monitor; }

    AEffGUIEditor* getEditor() final;
    void onGlobalTimer() final;

private:
    friend class WatchedEditor;
    void notify(AUWrapEditorEvent event);

    std::string viewBundle;
    AUWrapEditorMonitor monitor;
    WatchedEditor watched;
    SharedTimer sharedTimer;
};

/// The component's instance around a new effect from `make`; null when it cannot be made.
/// Nothing is thrown into the host.
AudioComponentPlugInInterface* makeInstance(Effect* (*make)()) noexcept;

} // namespace auwrap

/// Defines the component's factory function, the one symbol it exports, under the name
/// given to auwrap_add_component(... FACTORY name).
#define AUWRAP_EFFECT_FACTORY(factoryName, EffectClass)                                            \
    extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface* factoryName(  \
        const AudioComponentDescription*) {                                                        \
        return ::auwrap::makeInstance([]() -> ::auwrap::Effect* { return new EffectClass(); });    \
    }
