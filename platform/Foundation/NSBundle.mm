#include <Foundation/NSBundle.h>

#include "BundleContentsInternal.h"
#include "ImageLookupInternal.h"
#include <Foundation/NSString.h>

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <objc/runtime.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

// Paths the bundle answers; an empty one (no executable) answers nil.
NSString *newString(const std::string &text) {
    return text.empty() ? nil : [[NSString alloc] initWithUTF8String:text.c_str()];
}

class BundleState {
  public:
    BundleState(auwrap::BundleContents contents, bool isMainProgram)
        : contents_(std::move(contents)), bundlePath_(newString(contents_.path)),
          resourcePath_(newString(contents_.resourcePath)),
          executablePath_(newString(contents_.executablePath)) {
        if (isMainProgram) {
            loadedImage_ = contents_.executablePath;
        }
    }

    const auwrap::BundleContents &contents() const { return contents_; }
    NSString *bundlePath() const { return bundlePath_; }
    NSString *resourcePath() const { return resourcePath_; }
    NSString *executablePath() const { return executablePath_; }

    /// The canonical path of the loaded executable; empty until loaded.
    std::string loadedImage() const {
        std::lock_guard lock(mutex_);
        return loadedImage_;
    }

    void markLoaded(std::string image) {
        std::lock_guard lock(mutex_);
        loadedImage_ = std::move(image);
    }

    /// The Info.plist string under `key`, made once and kept.
    NSString *infoString(const char *key) {
        std::lock_guard lock(mutex_);
        auto found = infoStrings_.find(key);
        if (found != infoStrings_.end()) {
            return found->second;
        }
        const std::string *text = contents_.info ? contents_.info->findString(key) : nullptr;
        NSString *string =
            text != nullptr ? [[NSString alloc] initWithUTF8String:text->c_str()] : nil;
        infoStrings_.emplace(key, string);
        return string;
    }

  private:
    const auwrap::BundleContents contents_;
    NSString *const bundlePath_;
    NSString *const resourcePath_;
    NSString *const executablePath_;
    mutable std::mutex mutex_;
    std::string loadedImage_;
    std::map<std::string, NSString *, std::less<>> infoStrings_;
};

// Bundles are never freed (their code cannot be unloaded), so neither is the registry:
// it must outlive any thread still asking for a bundle while the process exits.
struct Registry {
    std::mutex mutex;
    std::map<std::string, NSBundle *> byPath;
};

Registry &registry() {
    static Registry *const bundles = new Registry;
    return *bundles;
}

} // namespace

@interface NSBundle ()
- (instancetype)initWithContents:(auwrap::BundleContents)contents isMainProgram:(bool)isMainProgram;
- (BundleState *)state;
@end

@implementation NSBundle

+ (NSBundle *)mainBundle {
    static NSBundle *const bundle = [[NSBundle alloc] initWithContents:auwrap::mainProgramContents()
                                                         isMainProgram:true];
    return bundle;
}

+ (instancetype)bundleWithPath:(NSString *)path {
    if (path == nil) {
        return nil;
    }
    const std::string canonical = auwrap::canonicalPath([path UTF8String]);
    if (canonical.empty()) {
        return nil;
    }
    Registry &bundles = registry();
    std::lock_guard lock(bundles.mutex);
    auto found = bundles.byPath.find(canonical);
    if (found != bundles.byPath.end()) {
        return found->second;
    }
    std::optional<auwrap::BundleContents> contents = auwrap::readBundleContents(canonical);
    if (!contents) {
        return nil;
    }
    NSBundle *bundle = [[NSBundle alloc] initWithContents:std::move(*contents) isMainProgram:false];
    bundles.byPath.emplace(canonical, bundle);
    return bundle;
}

+ (NSBundle *)bundleForClass:(Class)aClass {
    if (aClass == Nil) {
        return nil;
    }
    const std::string image = auwrap::imagePathContaining(reinterpret_cast<const void *>(aClass));
    if (!image.empty()) {
        Registry &bundles = registry();
        std::lock_guard lock(bundles.mutex);
        for (const auto &entry : bundles.byPath) {
            if ([entry.second state]->loadedImage() == image) {
                return entry.second;
            }
        }
    }
    return [self mainBundle];
}

- (instancetype)initWithContents:(auwrap::BundleContents)contents
                   isMainProgram:(bool)isMainProgram {
    self = [super init];
    if (self != nil) {
        _state = new BundleState(std::move(contents), isMainProgram);
    }
    return self;
}

- (instancetype)init {
    [super release];
    return nil;
}

- (BundleState *)state {
    return static_cast<BundleState *>(_state);
}

- (instancetype)retain {
    return self;
}

- (oneway void)release {
}

- (instancetype)autorelease {
    return self;
}

- (NSUInteger)retainCount {
    return NSUIntegerMax;
}

- (BOOL)load {
    BundleState *state = [self state];
    if (!state->loadedImage().empty()) {
        return YES;
    }
    const auwrap::BundleContents &contents = state->contents();
    if (contents.executablePath.empty()) {
        std::fprintf(stderr, "NSBundle %s: Info.plist names no CFBundleExecutable\n",
                     contents.path.c_str());
        return NO;
    }
    const std::string image = auwrap::canonicalPath(contents.executablePath);
    if (image.empty()) {
        std::fprintf(stderr, "NSBundle %s: no executable at %s\n", contents.path.c_str(),
                     contents.executablePath.c_str());
        return NO;
    }
    // Never closed: the runtime cannot forget the classes the executable brought.
    if (dlopen(image.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        std::fprintf(stderr, "NSBundle %s: %s\n", contents.path.c_str(), dlerror());
        return NO;
    }
    state->markLoaded(image);
    return YES;
}

- (BOOL)isLoaded {
    return ![self state]->loadedImage().empty();
}

- (Class)classNamed:(NSString *)className {
    if (className == nil || ![self load]) {
        return Nil;
    }
    Class cls = objc_lookUpClass([className UTF8String]);
    if (cls == Nil || auwrap::imagePathContaining(reinterpret_cast<const void *>(cls)) !=
                          [self state]->loadedImage()) {
        return Nil;
    }
    return cls;
}

- (Class)principalClass {
    NSString *name = [self state]->infoString("NSPrincipalClass");
    return name != nil ? [self classNamed:name] : Nil;
}

- (NSString *)bundlePath {
    return [self state]->bundlePath();
}

- (NSString *)resourcePath {
    return [self state]->resourcePath();
}

- (NSString *)executablePath {
    return [self state]->executablePath();
}

- (NSString *)bundleIdentifier {
    return [self state]->infoString("CFBundleIdentifier");
}

- (NSString *)pathForResource:(NSString *)name ofType:(NSString *)extension {
    if (name == nil || [name length] == 0) {
        return nil;
    }
    std::string path = [self state]->contents().resourcePath + "/" + [name UTF8String];
    if (extension != nil && [extension length] > 0) {
        path += ".";
        path += [extension UTF8String];
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        return nil;
    }
    return [NSString stringWithUTF8String:path.c_str()];
}

- (id)objectForInfoDictionaryKey:(NSString *)key {
    return key != nil ? [self state]->infoString([key UTF8String]) : nil;
}

@end
