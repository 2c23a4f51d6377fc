// The compiled nib against the document it comes from: each loaded side by side the way the
// factory loads the bundle's nib, with GNUstep's archived-interface loader and its XML
// loader, must make the same objects and leave the caller the same references.
#import <AUWrapCocoaView.h>
#import <AUWrapCocoaViewFactory.h>
#include <ArchivedInterface.h>
#include <XibReader.h>

#import <Cocoa/Cocoa.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A view class of the tests' own, for documents that name one.
@interface EquivalenceView : NSView
@end
@implementation EquivalenceView
@end

namespace {

namespace fs = std::filesystem;

struct LoadedObject {
    std::string className;
    NSRect frame;
    NSUInteger autoresizingMask;
    NSUInteger subviews;
    long nextKeyView;          // index among the top-level objects, or -1
    NSUInteger referencesLeft; // on the object once the loader's are given up and pools drain
};

struct LoadOutcome {
    bool loaded = false;
    std::vector<LoadedObject> topLevel;
    long outlet = -1; // the owner's outlet: index among the top-level objects, or -1
    std::string outletClass;
    NSUInteger ownerReferences = 0;
};

long indexOf(NSArray* objects, id object) {
    const NSUInteger index = [objects indexOfObjectIdenticalTo:object];
    return index == NSNotFound ? -1 : static_cast<long>(index);
}

// Loads as the factory does (owner and NSNibTopLevelObjects in the external name table, the
// loader's references given up at once) and describes what the load made.
LoadOutcome load(const fs::path& path) {
    LoadOutcome outcome;
    AUWrapCocoaViewFactory* owner = [[AUWrapCocoaViewFactory alloc] init];
    NSMutableArray* kept = [[NSMutableArray alloc] init];
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSMutableArray* topLevelObjects = [NSMutableArray array];
    NSDictionary* nameTable = [NSDictionary
        dictionaryWithObjectsAndKeys:owner, NSNibOwner, topLevelObjects, NSNibTopLevelObjects, nil];
    outcome.loaded = [NSBundle loadNibFile:[NSString stringWithUTF8String:path.c_str()]
                         externalNameTable:nameTable
                                  withZone:nullptr];
    [kept addObjectsFromArray:topLevelObjects];
    id outlet = [owner valueForKey:@"uiViewInstance"];
    outcome.outlet = indexOf(kept, outlet);
    outcome.outletClass = outlet != nil ? [NSStringFromClass([outlet class]) UTF8String] : "";
    if (outcome.loaded)
        [topLevelObjects makeObjectsPerformSelector:@selector(release)];
    [pool drain];

    for (id object in kept) {
        LoadedObject loaded{[NSStringFromClass([object class]) UTF8String],
                            NSZeroRect,
                            0,
                            0,
                            -1,
                            [object retainCount] - 1}; // less the array's
        if ([object isKindOfClass:[NSView class]]) {
            loaded.frame = [object frame];
            loaded.autoresizingMask = [object autoresizingMask];
            loaded.subviews = [[object subviews] count];
            loaded.nextKeyView = indexOf(kept, [object nextKeyView]);
        }
        outcome.topLevel.push_back(loaded);
    }
    [kept release];
    outcome.ownerReferences = [owner retainCount];
    [owner release];
    return outcome;
}

void expectSameOutcome(const LoadOutcome& compiled, const LoadOutcome& document) {
    ASSERT_TRUE(document.loaded) << "GNUstep's XML loader refused the document";
    EXPECT_TRUE(compiled.loaded);
    EXPECT_EQ(compiled.outlet, document.outlet);
    EXPECT_EQ(compiled.outletClass, document.outletClass);
    EXPECT_EQ(compiled.ownerReferences, document.ownerReferences);
    ASSERT_EQ(compiled.topLevel.size(), document.topLevel.size());
    for (size_t index = 0; index < document.topLevel.size(); ++index) {
        SCOPED_TRACE("top-level object " + std::to_string(index));
        const LoadedObject& ours = compiled.topLevel[index];
        const LoadedObject& theirs = document.topLevel[index];
        EXPECT_EQ(ours.className, theirs.className);
        EXPECT_TRUE(NSEqualRects(ours.frame, theirs.frame))
            << [NSStringFromRect(ours.frame) UTF8String] << " against "
            << [NSStringFromRect(theirs.frame) UTF8String];
        EXPECT_EQ(ours.autoresizingMask, theirs.autoresizingMask);
        EXPECT_EQ(ours.subviews, theirs.subviews);
        EXPECT_EQ(ours.nextKeyView, theirs.nextKeyView);
        EXPECT_EQ(ours.referencesLeft, theirs.referencesLeft);
    }
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "auwrap-nib-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path;
};

class CompiledNibTest : public ::testing::Test {
protected:
    void SetUp() override { pool = [[NSAutoreleasePool alloc] init]; }
    void TearDown() override { [pool drain]; }
    NSAutoreleasePool* pool = nil;
};

} // namespace

TEST_F(CompiledNibTest, TheShippedNibMakesWhatItsDocumentMakes) {
    const LoadOutcome compiled = load(SHIPPED_NIB);
    const LoadOutcome document = load(HEADLESS_XIB);
    expectSameOutcome(compiled, document);
    ASSERT_EQ(compiled.topLevel.size(), 1u);
    EXPECT_EQ(compiled.topLevel[0].className, "AUWrapCocoaView");
    EXPECT_TRUE(NSEqualRects(compiled.topLevel[0].frame, NSMakeRect(0, 0, 400, 300)));
    EXPECT_EQ(compiled.topLevel[0].autoresizingMask, NSViewMaxXMargin | NSViewMinYMargin);
    EXPECT_EQ(compiled.outlet, 0) << "the outlet holds the one view";
    EXPECT_EQ(compiled.topLevel[0].referencesLeft, 0u) << "nothing left to the caller";
    EXPECT_EQ(NSApp, nil) << "no application was started for a placeholder";
}

// Documents compiled here and loaded both ways: every autoresizing flag, frames off the
// origin and between whole points, views with and without a class of their own, outlets of
// the owner and between views, and the owner's outlet left empty.
TEST_F(CompiledNibTest, CompiledDocumentsMakeWhatTheDocumentsMake) {
    const auto documentOf = [](const std::string& ownerOutlets, const std::string& objects) {
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<document type="com.apple.InterfaceBuilder3.Cocoa.XIB" version="3.0">
  <objects>
    <customObject id="-2" userLabel="File's Owner" customClass="AUWrapCocoaViewFactory">
      <connections>)" +
               ownerOutlets + R"(</connections>
    </customObject>
    <customObject id="-1" userLabel="First Responder" customClass="FirstResponder"/>
    <customObject id="-3" customClass="NSObject"/>
)" + objects + "\n  </objects>\n</document>\n";
    };
    const std::string outletToB = R"(<outlet property="uiViewInstance" destination="b" id="o-1"/>)";
    const std::string twoViews = R"(
    <customView id="a" customClass="EquivalenceView">
      <rect key="frame" x="12.5" y="-7" width="320.25" height="200"/>
      <autoresizingMask key="autoresizingMask" flexibleMinX="YES" widthSizable="YES" flexibleMaxY="YES"/>
      <connections><outlet property="nextKeyView" destination="b" id="o-2"/></connections>
    </customView>
    <customView id="b">
      <rect key="frame" x="0.0" y="40" width="64" height="48"/>
      <autoresizingMask key="autoresizingMask" flexibleMaxX="YES" flexibleMinY="YES" heightSizable="YES"/>
    </customView>)";
    const std::string bareView = R"(
    <customView id="b" customClass="AUWrapCocoaView"/>)";
    struct Case {
        const char* what;
        std::string document;
    };
    const Case cases[] = {
        {"two views, every flag, an outlet between them", documentOf(outletToB, twoViews)},
        {"the owner's outlet left empty", documentOf("", twoViews)},
        {"a view with no frame or mask", documentOf(outletToB, bareView)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        std::ofstream(scratch.path / "Document.xib") << testCase.document;
        InterfaceDocument document;
        std::string error;
        ASSERT_TRUE(readXib(testCase.document, document, error)) << error;
        ASSERT_TRUE(writeArchivedInterface((scratch.path / "Compiled.gorm").string(),
                                           archiveInterface(document), error))
            << error;
        expectSameOutcome(load(scratch.path / "Compiled.gorm"),
                          load(scratch.path / "Document.xib"));
    }
}
