#import "ViewLoading.h"

#include <AUWrapPlatform/ComponentBundle.h>

#include <limits.h>
#include <objc/runtime.h>

namespace {

// What the views are asked for; the demo's views take their size from the editor anyway.
const NSSize kPreferredViewSize = {400, 300};

std::string stringOf(CFStringRef string) {
    const char *bytes =
        string != nullptr ? CFStringGetCStringPtr(string, kCFStringEncodingUTF8) : nullptr;
    return bytes != nullptr ? bytes : "";
}

std::string pathOf(CFURLRef url) {
    UInt8 path[PATH_MAX];
    if (url == nullptr || !CFURLGetFileSystemRepresentation(url, true, path, sizeof(path)))
        return {};
    return reinterpret_cast<const char *>(path);
}

// The property's two references belong to the reader.
struct CocoaViewInfo {
    std::string bundlePath;
    std::string factoryClassName;
};

bool readCocoaViewInfo(AudioUnit unit, CocoaViewInfo &info, std::string &error) {
    AudioUnitCocoaViewInfo answer{};
    UInt32 size = sizeof(answer);
    const OSStatus status = AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI,
                                                 kAudioUnitScope_Global, 0, &answer, &size);
    if (status != noErr) {
        error = "the audio unit names no Cocoa view (status " + std::to_string(status) + ")";
        return false;
    }
    info.bundlePath = pathOf(answer.mCocoaAUViewBundleLocation);
    info.factoryClassName = stringOf(answer.mCocoaAUViewClass[0]);
    if (answer.mCocoaAUViewBundleLocation != nullptr)
        CFRelease(answer.mCocoaAUViewBundleLocation);
    if (answer.mCocoaAUViewClass[0] != nullptr)
        CFRelease(answer.mCocoaAUViewClass[0]);
    if (info.bundlePath.empty() || info.factoryClassName.empty()) {
        error = "the audio unit's Cocoa view lacks a bundle location or a class name";
        return false;
    }
    return true;
}

// Every binary carries its own copy of a protocol it names, and clang's copies for this
// runtime are not registered with it: the host's own @protocol(AUCocoaUIBase) matches no
// class of another binary. The runtime registers the copy of the binary whose classes adopt
// it, and looks it up by name.
Protocol *registeredViewProtocol() { return objc_getProtocol("AUCocoaUIBase"); }

// GNUstep's views hand display work to the Foundation run loop (-[NSView setNeedsDisplay:]
// queues a perform there) and a queued perform holds its view until that loop runs. The
// views run on the CoreFoundation loop here, so the host gives the Foundation loop a pass,
// without waiting, wherever views come and go, as an application's event loop would.
void runQueuedFoundationWork() {
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate distantPast]];
}

} // namespace

bool instantiateFirstComponent(const std::string &bundlePath, AudioUnit &unit, std::string &name,
                               std::string &error) {
    char reason[512] = "";
    AudioComponent component = nullptr;
    const OSStatus registered =
        AUWrapRegisterComponentBundle(bundlePath.c_str(), &component, reason, sizeof(reason));
    if (registered != noErr || component == nullptr) {
        error = "cannot register component " + bundlePath + ": " + reason;
        return false;
    }
    CFStringRef componentName = nullptr;
    if (AudioComponentCopyName(component, &componentName) == noErr && componentName != nullptr) {
        name = stringOf(componentName);
        CFRelease(componentName);
    }
    const OSStatus made = AudioComponentInstanceNew(component, &unit);
    if (made != noErr || unit == nullptr) {
        error = "cannot make an instance of " + (name.empty() ? bundlePath : name) + " (status " +
                std::to_string(made) + ")";
        unit = nullptr;
        return false;
    }
    return true;
}

bool loadViewFactoryClass(AudioUnit unit, Class &factoryClass, std::string &error) {
    CocoaViewInfo info;
    if (!readCocoaViewInfo(unit, info, error))
        return false;
    NSBundle *bundle =
        [NSBundle bundleWithPath:[NSString stringWithUTF8String:info.bundlePath.c_str()]];
    if (bundle == nil) {
        error = "no view bundle at " + info.bundlePath;
        return false;
    }
    if (![bundle load]) {
        error = "cannot load view bundle " + info.bundlePath;
        return false;
    }
    factoryClass =
        [bundle classNamed:[NSString stringWithUTF8String:info.factoryClassName.c_str()]];
    if (factoryClass == Nil) {
        error = "no class " + info.factoryClassName + " in view bundle " + info.bundlePath;
        return false;
    }
    if (![factoryClass conformsToProtocol:registeredViewProtocol()]) {
        error = "class " + info.factoryClassName + " does not adopt AUCocoaUIBase";
        return false;
    }
    return true;
}

bool makeViews(Class factoryClass, AudioUnit unit, int count, std::vector<NSView *> &views,
               std::string &error) {
    // The factory hands its views out autoreleased: they are retained before the pool goes.
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    // Autoreleased at once, like the views, so that a request that raises leaves nothing.
    id<AUCocoaUIBase> factory = [[[factoryClass alloc] init] autorelease];
    for (int index = 0; factory != nil && index < count; ++index) {
        NSView *view = [factory uiViewForAudioUnit:unit withSize:kPreferredViewSize];
        if (view == nil)
            break;
        views.push_back([view retain]);
    }
    [pool drain];

    if (static_cast<int>(views.size()) == count)
        return true;
    error = factory == nil ? "the view factory could not be made"
                           : "the view factory answered no view to request " +
                                 std::to_string(views.size() + 1) + " of " + std::to_string(count);
    releaseViews(views);
    return false;
}

void releaseViews(std::vector<NSView *> &views) {
    for (NSView *view : views)
        [view release];
    views.clear();
}

NSView *showInContentView(const std::vector<NSView *> &views) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSView *contentView = [[NSView alloc]
        initWithFrame:NSMakeRect(0, 0, kPreferredViewSize.width, kPreferredViewSize.height)];
    for (NSView *view : views)
        [contentView addSubview:view];
    runQueuedFoundationWork();
    [pool drain];
    return contentView;
}

void closeContentView(NSView *contentView, std::vector<NSView *> &views) {
    // Taking a view out of its superview may leave it to the pool; the views are gone, and
    // have closed the editor, when this returns.
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    for (NSView *view : views)
        [view removeFromSuperview];
    runQueuedFoundationWork();
    releaseViews(views);
    [contentView release];
    [pool drain];
}
