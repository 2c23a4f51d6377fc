// The component's entry point and its audio unit methods: the instance answers the editor
// property, the Cocoa view property and the monitor property, and nothing else.
#include "DemoEffectMonitor.h"
#include "DemoPlugIn.h"
#include "ViewBundleLocation.h"

#include <AudioUnit/AudioUnit.h>

#include <cstring>
#include <string>

namespace {

struct DemoInstance : AudioComponentPlugInInterface {
    DemoInstance(AudioComponentPlugInInterface methods, const std::string& viewBundlePath)
        : AudioComponentPlugInInterface(methods), viewBundle(viewBundlePath),
          plugIn(viewBundlePath) {}

    std::string viewBundle;
    DemoPlugIn plugIn;
};

DemoInstance* instanceOf(void* self) {
    return static_cast<DemoInstance*>(static_cast<AudioComponentPlugInInterface*>(self));
}

OSStatus open(void*, AudioComponentInstance) {
    return noErr;
}

OSStatus close(void* self) {
    delete instanceOf(self);
    return noErr;
}

// Writes `value` when the caller made room for it; a short buffer is left untouched.
template <typename Value> OSStatus answer(const Value& value, void* outData, UInt32* ioDataSize) {
    if (*ioDataSize < sizeof(Value))
        return kAudioUnitErr_InvalidParameter;
    std::memcpy(outData, &value, sizeof(Value));
    *ioDataSize = sizeof(Value);
    return noErr;
}

// The caller owns both references it receives, so each answer makes its own.
OSStatus answerCocoaView(const DemoInstance& instance, void* outData, UInt32* ioDataSize) {
    if (*ioDataSize < sizeof(AudioUnitCocoaViewInfo))
        return kAudioUnitErr_InvalidParameter;
    if (instance.viewBundle.empty())
        return kAudioUnitErr_InvalidProperty;
    CFURLRef location = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(instance.viewBundle.data()),
        static_cast<CFIndex>(instance.viewBundle.size()), true);
    if (location == nullptr)
        return kAudioUnitErr_InvalidProperty;
    CFStringRef factoryClass = static_cast<CFStringRef>(CFRetain(CFSTR("AUWrapCocoaViewFactory")));
    return answer(AudioUnitCocoaViewInfo{location, {factoryClass}}, outData, ioDataSize);
}

OSStatus getProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    DemoInstance* const instance = instanceOf(self);
    if (id != kEditorProperty && id != kAudioUnitProperty_CocoaUI &&
        id != kDemoEffectMonitorProperty)
        return kAudioUnitErr_InvalidProperty;
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    if (element != 0)
        return kAudioUnitErr_InvalidElement;

    switch (id) {
    case kEditorProperty:
        return answer(static_cast<AUPlugInObject*>(&instance->plugIn), outData, ioDataSize);
    case kAudioUnitProperty_CocoaUI:
        return answerCocoaView(*instance, outData, ioDataSize);
    default:
        return answer(instance->plugIn.monitorAddress(), outData, ioDataSize);
    }
}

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
        return new DemoInstance(methods, viewBundlePathBesideComponent());
    } catch (...) {
        return nullptr;
    }
}
