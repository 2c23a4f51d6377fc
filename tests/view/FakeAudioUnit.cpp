/*
 * Registers, once per process, a test effect component. The component's factory builds an Instance
 * tied to the FakeAudioUnit that is being constructed. The owner is handed to the factory through
 * a file-level pointer that is set only around AudioComponentInstanceNew. Each instance answers a
 * single property read, the editor property, from its owner's fields. Closing the instance deletes
 * it.
 */
#include "FakeAudioUnit.h"

#include <algorithm>
#include <cstring>

int FakeEditor::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

namespace {

// The component instance: the plug-in interface first, so that the platform's `self`
// pointer is the instance.
struct Instance {
    AudioComponentPlugInInterface interface;
    FakeAudioUnit* owner;
};

// Read by the factory. The constructor sets it only for the duration of its
// AudioComponentInstanceNew call.
FakeAudioUnit* ownerOfNextInstance = nullptr;

OSStatus getProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    FakeAudioUnit* owner = static_cast<Instance*>(self)->owner;
    // Refuses every read except the editor property in global scope on element 0. It also refuses
    // that one while the owner has switched the answer off.
    if (id != kEditorProperty || scope != kAudioUnitScope_Global || element != 0 ||
        !owner->answersEditorProperty)
        return kAudioUnitErr_InvalidProperty;
    // The buffer must hold a pointer; a smaller one is refused and nothing is written to it.
    if (*ioDataSize < sizeof(void*))
        return kAudioUnitErr_InvalidParameter;
    std::memcpy(outData, &owner->plugInAnswer, sizeof(void*));
    *ioDataSize = sizeof(void*);
    return noErr;
}

OSStatus open(void*, AudioComponentInstance) {
    return noErr;
}
OSStatus close(void* self) {
    // `self` is the Instance, because the interface is its first member; this frees the object
    // that the factory allocated.
    delete static_cast<Instance*>(self);
    return noErr;
}
AudioComponentMethod lookup(SInt16 selector) {
    if (selector == kAudioUnitGetPropertySelect)
        return reinterpret_cast<AudioComponentMethod>(getProperty);
    return nullptr;
}

AudioComponentPlugInInterface* factory(const AudioComponentDescription*) {
    return &(new Instance{{open, close, lookup, nullptr}, ownerOfNextInstance})->interface;
}

AudioComponent testComponent() {
    // Static, so the component is registered on first use and every FakeAudioUnit shares it.
    static const AudioComponentDescription description = {kAudioUnitType_Effect, 'vtst', 'Test', 0,
                                                          0};
    static AudioComponent component =
        AudioComponentRegister(&description, CFSTR("Test: view"), 1, factory);
    return component;
}

} // namespace

FakeAudioUnit::FakeAudioUnit() {
    plugIn.editor = &editor;
    ownerOfNextInstance = this;
    AudioComponentInstanceNew(testComponent(), &instance);
    ownerOfNextInstance = nullptr;
}

FakeAudioUnit::~FakeAudioUnit() {
    dispose();
}

void FakeAudioUnit::dispose() {
    // Disposing twice is harmless: the handle is cleared, so the destructor does nothing after an
    // early dispose().
    if (instance != nullptr)
        AudioComponentInstanceDispose(instance);
    instance = nullptr;
}
