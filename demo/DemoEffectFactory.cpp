// The component's entry point and its audio unit methods: the instance answers the editor
// property, the Cocoa view property and the monitor property, and nothing else.
#include "DemoEffectMonitor.h"
#include "DemoPlugIn.h"

#include <AUWrap/PropertyAnswer.h>
#include <AUWrap/ViewBundle.h>
#include <AudioUnit/AudioUnit.h>

#include <string>

namespace {

// Holds the method table as its base, so the pointer handed to the host is both the interface and
// the instance; the view bundle path is kept for the Cocoa view answer and also passed to the
// plug-in.
struct DemoInstance : AudioComponentPlugInInterface {
    DemoInstance(AudioComponentPlugInInterface methods, const std::string& viewBundlePath)
        : AudioComponentPlugInInterface(methods), viewBundle(viewBundlePath),
          plugIn(viewBundlePath) {}

    std::string viewBundle;
    DemoPlugIn plugIn;
};

// The host passes back the interface pointer it was given, so casting down from the base recovers
// the enclosing instance.
DemoInstance* instanceOf(void* self) {
    return static_cast<DemoInstance*>(static_cast<AudioComponentPlugInInterface*>(self));
}

OSStatus open(void*, AudioComponentInstance) {
    return noErr;
}

// Ends the instance made by DemoEffectFactory; the host must not pass this self again afterwards.
OSStatus close(void* self) {
    delete instanceOf(self);
    return noErr;
}

OSStatus getProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    DemoInstance* const instance = instanceOf(self);
    // The id is checked before scope and element, so an unknown id with a wrong scope reports an
    // invalid property, not an invalid scope.
    if (id != kEditorProperty && id != kAudioUnitProperty_CocoaUI &&
        id != kDemoEffectMonitorProperty)
        return kAudioUnitErr_InvalidProperty;
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    if (element != 0)
        return kAudioUnitErr_InvalidElement;

    switch (id) {
    case kEditorProperty:
        return auwrap::answerProperty(static_cast<AUPlugInObject*>(&instance->plugIn), outData,
                                      ioDataSize);
    case kAudioUnitProperty_CocoaUI:
        return auwrap::answerCocoaView(instance->viewBundle, outData, ioDataSize);
    // Only the monitor property reaches here, since the check above rejects every other id.
    default:
        return auwrap::answerProperty(instance->plugIn.monitorAddress(), outData, ioDataSize);
    }
}

// Only property reads are served; every other selector gets nullptr.
AudioComponentMethod lookup(SInt16 selector) {
    if (selector == kAudioUnitGetPropertySelect)
        return reinterpret_cast<AudioComponentMethod>(&getProperty);
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
DemoEffectFactory(const AudioComponentDescription*) {
    // Nothing may be thrown into the host: an instance that cannot be made is simply none.
    try {
        const AudioComponentPlugInInterface methods{&open, &close, &lookup, nullptr};
        return new DemoInstance(methods, auwrap::viewBundleBesideComponent());
    } catch (...) {
        return nullptr;
    }
}
