#import "ViewLoading.h"

#include "ExceptionGuard.h"

#include <AUWrapPlatform/ComponentBundle.h>
#include <AUWrapPlatform/LoadableExecutable.h>
#include <AUWrapPlatform/MessageText.h>
#include <AUWrapPlatform/PropertyListCheck.h>

#include <limits.h>
#include <objc/runtime.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// What the views are asked for; the demo's views take their size from the editor anyway.
const NSSize kPreferredViewSize = {400, 300};
// Far longer than any class name; a longer one is a component's fault.
constexpr size_t kMaxClassNameBytes = 1024;

std::string stringOf(CFStringRef string) {
    const char* bytes =
        string != nullptr ? CFStringGetCStringPtr(string, kCFStringEncodingUTF8) : nullptr;
    return bytes != nullptr ? bytes : "";
}

// Room for paths longer than the system takes, so that such a path is told apart from none.
std::string pathOf(CFURLRef url) {
    std::string path(4 * PATH_MAX, '\0');
    if (url == nullptr ||
        !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path.data()),
                                          static_cast<CFIndex>(path.size())))
        return {};
    path.resize(std::strlen(path.c_str()));
    return path;
}

// The property's two references belong to the reader.
struct CocoaViewInfo {
    std::string bundlePath;
    std::string factoryClassName;
};

bool readCocoaViewInfo(AudioUnit unit, CocoaViewInfo& info, std::string& error) {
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
    if (info.bundlePath.size() >= PATH_MAX) {
        error = "the audio unit's Cocoa view bundle path is too long (" +
                std::to_string(info.bundlePath.size()) + " bytes; the system takes " +
                std::to_string(PATH_MAX - 1) + ")";
        return false;
    }
    if (info.factoryClassName.size() > kMaxClassNameBytes) {
        error = "the audio unit's Cocoa view class name is longer than " +
                std::to_string(kMaxClassNameBytes) + " bytes";
        return false;
    }
    return true;
}

// GNUstep's NSBundle reads the bundle's property list with a reader that trusts it; a
// hostile one is turned away first. (It looks for Info-gnustep.plist before Info.plist.)
bool checkBundlePropertyLists(const std::string& bundlePath, std::string& error) {
    for (const char* name : {"/Resources/Info-gnustep.plist", "/Resources/Info.plist"}) {
        const std::string path = bundlePath + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        char fault[512];
        if (!AUWrapCheckPropertyListFile(path.c_str(), fault, sizeof(fault))) {
            error = "cannot load view bundle " + bundlePath + ": " + (name + 11) + ": " + fault;
            return false;
        }
    }
    return true;
}

// GNUstep's NSBundle reads a bundle's Info.plist itself, and takes XML in UTF-8 only; one in
// UTF-16, which the real platform reads, is handed to it as the same list in UTF-8 before it
// looks (GNUstep's NSBundle declares where it keeps the dictionary).
void readUtf16InfoDictionary(NSBundle* bundle, const std::string& bundlePath) {
    for (const char* name : {"/Resources/Info-gnustep.plist", "/Resources/Info.plist"}) {
        size_t size = 0;
        void* bytes = AUWrapCopyUtf16PropertyListFileAsUtf8((bundlePath + name).c_str(), &size);
        if (bytes == nullptr)
            continue;
        NSData* data = [NSData dataWithBytesNoCopy:bytes length:size freeWhenDone:YES];
        id info = [NSPropertyListSerialization propertyListWithData:data
                                                            options:NSPropertyListImmutable
                                                             format:nullptr
                                                              error:nullptr];
        Ivar kept = class_getInstanceVariable([NSBundle class], "_infoDict");
        if ([info isKindOfClass:[NSDictionary class]] && kept != nullptr &&
            object_getIvar(bundle, kept) == nil)
            object_setIvar(bundle, kept, [info retain]);
        return;
    }
}

// The executable a bundle names is loaded only if it lies in the bundle and holds all that
// its headers promise; see <AUWrapPlatform/LoadableExecutable.h>.
bool checkBundleExecutable(NSBundle* bundle, const std::string& bundlePath, std::string& error) {
    NSString* executable = [[bundle executablePath] stringByStandardizingPath];
    NSString* folder =
        [[[bundle bundlePath] stringByStandardizingPath] stringByAppendingString:@"/"];
    if (executable == nil || ![executable hasPrefix:folder]) {
        error = "cannot load view bundle " + bundlePath +
                (executable == nil ? ": it names no executable"
                                   : ": its executable lies outside it: " +
                                         quotedForMessage([executable UTF8String]));
        return false;
    }
    char fault[512];
    if (!AUWrapCheckLoadableExecutable([executable fileSystemRepresentation], fault,
                                       sizeof(fault))) {
        error = "cannot load view bundle " + bundlePath + ": " + fault;
        return false;
    }
    return true;
}

// Every binary carries its own copy of a protocol it names, and clang's copies for this
// runtime are not registered with it: the host's own @protocol(AUCocoaUIBase) matches no
// class of another binary. The runtime registers the copy of the binary whose classes adopt
// it, and looks it up by name.
Protocol* registeredViewProtocol() {
    return objc_getProtocol("AUCocoaUIBase");
}

// GNUstep's views hand display work to the Foundation run loop (-[NSView setNeedsDisplay:]
// queues a perform there) and a queued perform holds its view until that loop runs. The
// views run on the CoreFoundation loop here, so the host gives the Foundation loop a pass,
// without waiting, wherever views come and go, as an application's event loop would.
void runQueuedFoundationWork() {
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate distantPast]];
}

} // namespace

bool instantiateFirstComponent(const std::string& bundlePath, AudioUnit& unit, std::string& name,
                               std::string& error) {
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

bool loadViewFactoryClass(AudioUnit unit, Class& factoryClass, std::string& error) {
    CocoaViewInfo info;
    if (!readCocoaViewInfo(unit, info, error))
        return false;
    if (!checkBundlePropertyLists(info.bundlePath, error))
        return false;
    NSBundle* bundle =
        [NSBundle bundleWithPath:[NSString stringWithUTF8String:info.bundlePath.c_str()]];
    if (bundle == nil) {
        error = "no view bundle at " + info.bundlePath;
        return false;
    }
    readUtf16InfoDictionary(bundle, info.bundlePath);
    if (!checkBundleExecutable(bundle, info.bundlePath, error))
        return false;
    if (![bundle load]) {
        error = "cannot load view bundle " + info.bundlePath;
        return false;
    }
    factoryClass =
        [bundle classNamed:[NSString stringWithUTF8String:info.factoryClassName.c_str()]];
    if (factoryClass == Nil) {
        error = "no class " + quotedForMessage(info.factoryClassName) + " in view bundle " +
                info.bundlePath;
        return false;
    }
    if (![factoryClass conformsToProtocol:registeredViewProtocol()]) {
        error =
            "class " + quotedForMessage(info.factoryClassName) + " does not adopt AUCocoaUIBase";
        return false;
    }
    return true;
}

bool makeViews(Class factoryClass, AudioUnit unit, int count, std::vector<NSView*>& views,
               std::string& error) {
    // The factory hands its views out autoreleased: they are retained before the pool goes.
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    // Autoreleased at once, like the views, so that a request that raises leaves nothing.
    id<AUCocoaUIBase> factory = [[[factoryClass alloc] init] autorelease];
    for (int index = 0; factory != nil && index < count; ++index) {
        NSView* view = [factory uiViewForAudioUnit:unit withSize:kPreferredViewSize];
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

void releaseViews(std::vector<NSView*>& views) {
    for (NSView* view : views)
        [view release];
    views.clear();
}

NSView* showInContentView(const std::vector<NSView*>& views) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSView* contentView = [[NSView alloc]
        initWithFrame:NSMakeRect(0, 0, kPreferredViewSize.width, kPreferredViewSize.height)];
    for (NSView* view : views)
        [contentView addSubview:view];
    runQueuedFoundationWork();
    [pool drain];
    return contentView;
}

std::string closeContentView(NSView* contentView, std::vector<NSView*>& views) {
    // Taking a view out of its superview may leave it to the pool; the views are gone, and
    // have closed the editor, when this returns. The Foundation pass also fires whatever of
    // our loop is due (the loops are one), which may raise: the views go all the same.
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    for (NSView* view : views)
        [view removeFromSuperview];
    auto pass = [] { runQueuedFoundationWork(); };
    const std::string raised = runGuarded(pass);
    releaseViews(views);
    [contentView release];
    [pool drain];
    return raised;
}
