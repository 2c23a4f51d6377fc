#import "BareNib.h"

#import <Cocoa/Cocoa.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

// The placeholders a nib has (owner, first responder, and a third that GNUstep counts as a
// placeholder whatever it is: left unlabelled, see cmake/headless-xib.cmake), then one view.
const char* const kBareXib = R"(<?xml version="1.0" encoding="UTF-8"?>
<document type="com.apple.InterfaceBuilder3.Cocoa.XIB" version="3.0" toolsVersion="14490.70" targetRuntime="MacOSX.Cocoa" propertyAccessControl="none">
    <dependencies>
        <plugIn identifier="com.apple.InterfaceBuilder.CocoaPlugin" version="14490.70"/>
    </dependencies>
    <objects>
        <customObject id="-2" userLabel="File's Owner" customClass="NSView">
            <connections>
                <outlet property="nextKeyView" destination="bare-view-1" id="bare-outlet-1"/>
            </connections>
        </customObject>
        <customObject id="-1" userLabel="First Responder" customClass="FirstResponder"/>
        <customObject id="-3" customClass="NSObject"/>
        <customView id="bare-view-1" customClass="NSView">
            <rect key="frame" x="0.0" y="0.0" width="400" height="300"/>
            <autoresizingMask key="autoresizingMask" flexibleMaxX="YES" flexibleMinY="YES"/>
        </customView>
    </objects>
</document>
)";

} // namespace

BareNib::~BareNib() {
    if (!path.empty())
        unlink(path.c_str());
    if (!folder.empty())
        rmdir(folder.c_str());
}

bool BareNib::write(std::string& error) {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr ? temporary : "/tmp") + "/auwrap-check-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error =
            "cannot make a scratch folder for the bare nib: " + std::string(std::strerror(errno));
        return false;
    }
    folder = pattern;
    path = folder + "/Bare.xib";
    std::ofstream file(path);
    file << kBareXib;
    file.close();
    if (!file) {
        error = "cannot write the bare nib to " + path;
        return false;
    }
    return true;
}

bool BareNib::load() const {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSView* owner = [[[NSView alloc] initWithFrame:NSZeroRect] autorelease];
    NSMutableArray* topLevelObjects = [NSMutableArray array];
    NSDictionary* nameTable = [NSDictionary
        dictionaryWithObjectsAndKeys:owner, NSNibOwner, topLevelObjects, NSNibTopLevelObjects, nil];
    const BOOL loaded = [NSBundle loadNibFile:[NSString stringWithUTF8String:path.c_str()]
                            externalNameTable:nameTable
                                     withZone:nullptr];
    // The loader leaves the caller a reference to each top-level object (see the factory).
    if (loaded)
        [topLevelObjects makeObjectsPerformSelector:@selector(release)];
    [pool drain];
    return loaded;
}
