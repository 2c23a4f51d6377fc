#include "ArchivedInterface.h"

#import <AppKit/AppKit.h>
#import <GNUstepGUI/GSGormLoading.h>

#include <filesystem>

// GNUstep's record of a custom view in an archived interface: the class to make, its frame
// and its autoresizing mask. Loading makes the view of that class with -initWithFrame: and
// sets the mask; the record itself has no setters, so this subclass fills it in and is
// archived under the record's own name.
@interface ArchivedCustomView : GSCustomView
- (id)initWithView:(const InterfaceView&)view;
@end

@implementation ArchivedCustomView
- (id)initWithView:(const InterfaceView&)view {
    self = [super init];
    if (self != nil) {
        theClass = [[NSString alloc] initWithUTF8String:view.className.c_str()];
        theFrame = NSMakeRect(view.x, view.y, view.width, view.height);
        autoresizingMask = view.autoresizingMask;
    }
    return self;
}
- (Class)classForArchiver {
    return [GSCustomView class];
}
- (Class)classForCoder {
    return [GSCustomView class];
}
@end

namespace {

NSString* string(const std::string& text) {
    return [NSString stringWithUTF8String:text.c_str()];
}

// The archive's name table knows the owner by the key the caller's external name table
// gives it, which replaces the placeholder at load.
NSString* nameOf(const std::string& identifier) {
    return identifier == InterfaceDocument::kOwner ? NSNibOwner : string(identifier);
}

} // namespace

std::string archiveInterface(const InterfaceDocument& document) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    GSNibContainer* container = [[[GSNibContainer alloc] init] autorelease];
    [[container nameTable] setObject:[NSNull null] forKey:NSNibOwner];
    // Every view of the document is one of its top-level objects: the loader hands each to
    // the caller (NSNibTopLevelObjects) with a reference, as it does for a .xib.
    for (const InterfaceView& view : document.views) {
        ArchivedCustomView* record = [[[ArchivedCustomView alloc] initWithView:view] autorelease];
        [[container nameTable] setObject:record forKey:string(view.identifier)];
        [[container topLevelObjects] addObject:record];
    }
    // Connections name their ends; the loader looks the names up once the objects are made.
    for (const InterfaceOutlet& outlet : document.outlets) {
        NSNibOutletConnector* connector = [[[NSNibOutletConnector alloc] init] autorelease];
        [connector setSource:nameOf(outlet.source)];
        [connector setDestination:nameOf(outlet.destination)];
        [connector setLabel:string(outlet.property)];
        [[container connections] addObject:connector];
    }
    NSData* archive = [NSArchiver archivedDataWithRootObject:container];
    std::string bytes(static_cast<const char*>([archive bytes]), [archive length]);
    [pool drain];
    return bytes;
}

bool writeArchivedInterface(const std::string& folder, const std::string& archive,
                            std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = "cannot make " + folder + ": " + made.message();
        return false;
    }
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSData* data = [NSData dataWithBytes:archive.data() length:archive.size()];
    NSString* path = [string(folder) stringByAppendingPathComponent:@"objects.gorm"];
    const bool written = [data writeToFile:path atomically:YES];
    if (!written)
        error = "cannot write " + std::string([path UTF8String]);
    [pool drain];
    return written;
}
