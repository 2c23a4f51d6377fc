/*
 * Turns an auwrap::Effect into an audio component instance and answers the three properties the
 * SDK owns. makeInstance wraps a new effect in an Instance whose function table reaches
 * getInstanceProperty, and the host's close deletes that Instance together with the effect. The
 * view reaches the effect's editor only through WatchedEditor, which asks the effect for its
 * editor on each call, counts the call in the monitor and runs the host's event callback. Ticks of
 * the shared timer go through onGlobalTimer in the same way before reaching onTick.
 */
#include "AUWrap/Effect.h"

#include "AUWrap/PropertyAnswer.h"
#include "AUWrap/ViewBundle.h"

#include <memory>
#include <utility>

namespace auwrap {

// Members are built in declaration order, so viewBundle is already set when sharedTimer reads it.
// The monitor starts with its magic and size, every counter and the rectangle at zero, no parent,
// no timer and no listener.
Effect::Effect()
    : viewBundle(viewBundleInResources()), monitor{kAUWrapEditorMonitorMagic,
                                                   sizeof(AUWrapEditorMonitor),
                                                   0,
                                                   0,
                                                   0,
                                                   0,
                                                   0,
                                                   {0, 0, 0, 0},
                                                   nullptr,
                                                   false,
                                                   nullptr,
                                                   nullptr},
      watched(*this), sharedTimer(*this, viewBundle) {}

// The timer is left here, before the effect is gone, whatever the editor did.
Effect::~Effect() {
    sharedTimer.detach();
}

OSStatus Effect::getProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*,
                             UInt32*) {
    return kAudioUnitErr_InvalidProperty;
}

void Effect::joinSharedTimer() {
    sharedTimer.attach();
    // Asks the timer instead of assuming success, because attach does nothing when the host has
    // not loaded the bundle or its registration calls are missing.
    monitor.sharedTimerRegistered = sharedTimer.isAttached();
}

void Effect::leaveSharedTimer() {
    sharedTimer.detach();
    monitor.sharedTimerRegistered = false;
}

AEffGUIEditor* Effect::getEditor() {
    // When the effect has an editor, the view always gets the watching editor, never the effect's
    // own.
    return editor() != nullptr ? &watched : nullptr;
}

void Effect::onGlobalTimer() {
    // The count is raised and the listener told before onTick runs, so a callback for the third
    // tick already reads globalTicks as 3.
    ++monitor.globalTicks;
    notify(AUWrapEditorEvent::tick);
    onTick();
}

void Effect::notify(AUWrapEditorEvent event) {
    if (monitor.eventCallback != nullptr)
        monitor.eventCallback(monitor.eventContext, event, &monitor);
}

// The view holds on to this editor only for the length of a call, so asking the effect on
// every call follows an effect that changes or drops its editor.
void* WatchedEditor::getPlugIn() {
    AEffGUIEditor* const editor = effect.editor();
    return editor != nullptr ? editor->getPlugIn() : nullptr;
}

bool WatchedEditor::getRect(ERect** rect) {
    AEffGUIEditor* const editor = effect.editor();
    if (editor == nullptr)
        return false;
    // Only calls that reach an editor are counted, and the rectangle is published only when the
    // editor answered with one.
    ++effect.monitor.getRectCalls;
    const bool answered = editor->getRect(rect);
    if (answered && rect != nullptr && *rect != nullptr)
        publishRect(**rect);
    return answered;
}

bool WatchedEditor::open(void* parent) {
    AEffGUIEditor* const editor = effect.editor();
    if (editor == nullptr)
        return false;
    // The count, the parent and the notification come before the editor's own open, so a listener
    // sees them even when that open fails.
    ++effect.monitor.openCalls;
    effect.monitor.lastOpenParent = parent;
    effect.notify(AUWrapEditorEvent::open);
    return editor->open(parent);
}

void WatchedEditor::close() {
    AEffGUIEditor* const editor = effect.editor();
    if (editor == nullptr)
        return;
    ++effect.monitor.closeCalls;
    // The listener hears of the close while the editor is still open.
    effect.notify(AUWrapEditorEvent::close);
    editor->close();
}

bool WatchedEditor::isOpen() {
    AEffGUIEditor* const editor = effect.editor();
    return editor != nullptr && editor->isOpen();
}

// An editor that changes its size does so in its idle, so the rectangle is looked at after
// each: a host that watches sees the change when it happens, not at the view's next refit.
void WatchedEditor::idle() {
    AEffGUIEditor* const editor = effect.editor();
    if (editor == nullptr)
        return;
    ++effect.monitor.idleCalls;
    effect.notify(AUWrapEditorEvent::idle);
    editor->idle();
    ERect* rect = nullptr;
    // The effect is asked again because the editor's idle may have made it change or drop its
    // editor; the rectangle is read only from the editor that was just idled.
    if (effect.editor() == editor && editor->getRect(&rect) && rect != nullptr)
        publishRect(*rect);
}

void WatchedEditor::publishRect(const ERect& rect) {
    // Edges become origin and size: left 10, top 20, right 410, bottom 320 give x 10, y 20, width
    // 400, height 300.
    const AUWrapEditorRect now{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    AUWrapEditorRect& known = effect.monitor.editorRect;
    // An unchanged rectangle raises no event. Since the monitor starts at all zeros, a first
    // rectangle that is all zeros raises none either.
    if (now.x == known.x && now.y == known.y && now.width == known.width &&
        now.height == known.height)
        return;
    known = now;
    effect.notify(AUWrapEditorEvent::rectChange);
}

namespace {

// The host's self pointer is the base interface, which lets instanceOf cast it back to the
// Instance that owns the effect.
struct Instance : AudioComponentPlugInInterface {
    Instance(AudioComponentPlugInInterface methods, std::unique_ptr<Effect> made)
        : AudioComponentPlugInInterface(methods), effect(std::move(made)) {}

    std::unique_ptr<Effect> effect;
};

Instance* instanceOf(void* self) {
    return static_cast<Instance*>(static_cast<AudioComponentPlugInInterface*>(self));
}

OSStatus openInstance(void*, AudioComponentInstance) {
    return noErr;
}

OSStatus closeInstance(void* self) {
    // Deleting the Instance destroys the effect, which leaves the shared timer.
    delete instanceOf(self);
    return noErr;
}

OSStatus getInstanceProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                             AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    Effect& effect = *instanceOf(self)->effect;
    // Other properties go to the effect before any scope or element check, as Effect.h states.
    if (id != kEditorProperty && id != kAudioUnitProperty_CocoaUI &&
        id != kAUWrapEditorMonitorProperty)
        return effect.getProperty(id, scope, element, outData, ioDataSize);
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    if (element != 0)
        return kAudioUnitErr_InvalidElement;
    switch (id) {
    case kEditorProperty:
        return answerProperty(static_cast<AUPlugInObject*>(&effect), outData, ioDataSize);
    case kAudioUnitProperty_CocoaUI:
        return answerCocoaView(effect.viewBundlePath(), outData, ioDataSize);
    default:
        return answerProperty(&effect.editorMonitor(), outData, ioDataSize);
    }
}

// Property reads are the only selector served; every other selector gets no method.
AudioComponentMethod lookup(SInt16 selector) {
    if (selector == kAudioUnitGetPropertySelect)
        return reinterpret_cast<AudioComponentMethod>(&getInstanceProperty);
    return nullptr;
}

} // namespace

AudioComponentPlugInInterface* makeInstance(Effect* (*make)()) noexcept {
    try {
        // The unique_ptr frees the effect if building the Instance throws. The catch keeps any
        // exception from make or new out of the host.
        std::unique_ptr<Effect> effect(make());
        if (effect == nullptr)
            return nullptr;
        const AudioComponentPlugInInterface methods{&openInstance, &closeInstance, &lookup,
                                                    nullptr};
        return new Instance(methods, std::move(effect));
    } catch (...) {
        return nullptr;
    }
}

} // namespace auwrap
