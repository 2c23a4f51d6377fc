// A component written without the SDK's plumbing, whose editor declares its operations in an
// order of its own instead of deriving from AEffGUIEditor: the view calls `isOpen` where it
// means `open`, `idle` where it means `close`, and `close` where it means `idle`. Nothing
// crashes and the editor is never opened; only what the checks see of the editor can tell.
#import <Cocoa/Cocoa.h>

#include <AUWrap/PropertyAnswer.h>
#include <AUWrap/ViewBundle.h>
#include <AudioUnit/AudioUnit.h>

namespace {

struct Rect {
    int16_t top, left, bottom, right;
};

class MisorderedEditor {
public:
    virtual ~MisorderedEditor() {}
    virtual void* getPlugIn() { return nullptr; }
    virtual bool getRect(Rect** rect) {
        *rect = &size;
        return true;
    }
    virtual bool isOpen() { return panel != nil; }
    virtual void idle() {}
    virtual bool open(void* parent) {
        panel = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, 320, 200)];
        [static_cast<NSView*>(parent) addSubview:panel];
        return true;
    }
    virtual void close() {
        [panel removeFromSuperviewWithoutNeedingDisplay];
        [panel release];
        panel = nil;
    }

private:
    Rect size{0, 0, 200, 320};
    NSView* panel = nil;
};

class PlugIn {
public:
    virtual ~PlugIn() {}
    virtual MisorderedEditor* getEditor() { return &editor; }

private:
    MisorderedEditor editor;
};

struct Instance : AudioComponentPlugInInterface {
    PlugIn plugIn;
    std::string viewBundle = auwrap::viewBundleInResources();
};

OSStatus openInstance(void*, AudioComponentInstance) {
    return noErr;
}

OSStatus closeInstance(void* self) {
    delete static_cast<Instance*>(self);
    return noErr;
}

OSStatus getProperty(void* self, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement,
                     void* outData, UInt32* ioDataSize) {
    Instance* const instance = static_cast<Instance*>(self);
    if (id == 5000)
        return auwrap::answerProperty(&instance->plugIn, outData, ioDataSize);
    if (id == kAudioUnitProperty_CocoaUI)
        return auwrap::answerCocoaView(instance->viewBundle, outData, ioDataSize);
    return kAudioUnitErr_InvalidProperty;
}

AudioComponentMethod lookup(SInt16 selector) {
    return selector == kAudioUnitGetPropertySelect
               ? reinterpret_cast<AudioComponentMethod>(&getProperty)
               : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
WrongOrderFactory(const AudioComponentDescription*) {
    Instance* const instance = new Instance;
    static_cast<AudioComponentPlugInInterface&>(*instance) = {&openInstance, &closeInstance,
                                                              &lookup, nullptr};
    return instance;
}
