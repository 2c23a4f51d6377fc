// Bundles: folders that hold an executable, resources and an Info.plist.
//
// A bundle is Name.<any extension>/Contents/ holding Info.plist (an XML property list
// naming CFBundleExecutable, NSPrincipalClass, CFBundleIdentifier), the executable in
// Contents/Linux/<CFBundleExecutable> and the resources in Contents/Resources/. The main
// bundle is the folder of the running executable; its resources lie in that same folder.
//
// There is one NSBundle per folder, kept for the life of the process: retaining or
// releasing one changes nothing. Strings a bundle answers are owned by the bundle, except
// those of -pathForResource:ofType:, which are autoreleased.
#pragma once

#include <Foundation/NSObject.h>

@class NSString;

@interface NSBundle : NSObject {
  @private
    void *_state;
}
+ (NSBundle *)mainBundle;
/// The bundle at `path`; nil when the folder or its Contents/Info.plist is missing or
/// unreadable. The same path, however spelled, answers the same object.
+ (instancetype)bundleWithPath:(NSString *)path;
/// The bundle whose loaded executable defines `aClass`; the main bundle for classes of any
/// other binary. Nil for Nil.
+ (NSBundle *)bundleForClass:(Class)aClass;

/// Bundles come from the class methods above; -init answers nil.
- (instancetype)init;

/// Loads the executable once (its classes join the runtime); YES when it is loaded. A
/// failure leaves the bundle unloaded and says why on stderr. Loaded code stays loaded.
- (BOOL)load;
- (BOOL)isLoaded;
/// The class of that name if this bundle's executable defines it, loading the executable
/// first; Nil otherwise, also for classes of that name defined elsewhere.
- (Class)classNamed:(NSString *)className;
/// The class named by NSPrincipalClass, as by -classNamed:.
- (Class)principalClass;

- (NSString *)bundlePath;
- (NSString *)resourcePath;
/// Nil when Info.plist names no executable.
- (NSString *)executablePath;
- (NSString *)bundleIdentifier;
/// The path of resource `name` with extension `extension` (none when nil or empty); nil
/// when no such file or folder exists.
- (NSString *)pathForResource:(NSString *)name ofType:(NSString *)extension;
/// The Info.plist string under `key`; nil when there is none or it is not a string.
- (id)objectForInfoDictionaryKey:(NSString *)key;
@end
