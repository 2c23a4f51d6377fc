// The factory loads the nib "AUWrapCocoaView" from the resources of the bundle that holds its
// class: for this program, the main bundle, which GNUstep puts at Resources/<program> beside
// the program. Each test compiles the nib it needs there, as the build compiles the bundle's
// (or copies the bundle's own), so the tests of this program run one at a time. (The build
// makes the nib's folder there first: GNUstep's NSBundle lists a resource folder once, and
// would not see a nib that appeared later.)
#import "FakeAudioUnit.h"
#import "RecordingView.h"

#import <AUWrapCocoaViewFactory.h>
#include <ArchivedInterface.h>
#include <ManualClockTest.h>
#include <XibReader.h>

#include <objc/runtime.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define LEAK_CHECKER_PRESENT 1
#endif
#endif

// A view of another class than the factory's, with a method of the name the factory sends
// its own views: nothing may reach it.
@interface StrangerView : NSView
+ (int)liveCount;
+ (int)setAUCount;
- (void)setAU:(AudioUnit)au;
@end

namespace {
int liveStrangers = 0;
int strangerSetAUs = 0;
} // namespace

@implementation StrangerView
+ (id)allocWithZone:(NSZone*)zone {
    ++liveStrangers;
    return [super allocWithZone:zone];
}
- (void)dealloc {
    --liveStrangers;
    [super dealloc];
}
+ (int)liveCount {
    return liveStrangers;
}
+ (int)setAUCount {
    return strangerSetAUs;
}
- (void)setAU:(AudioUnit)au {
    ++strangerSetAUs;
}
@end

namespace {

const double k65ms = 0.0650000050663948;

// The three placeholders as the bundle's own document has them, then `objects`.
std::string nibWith(const std::string& objects, const std::string& connections) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<document type="com.apple.InterfaceBuilder3.Cocoa.XIB" version="3.0">
  <objects>
    <customObject id="-2" userLabel="File's Owner" customClass="AUWrapCocoaViewFactory">
      <connections>)" +
           connections + R"(</connections>
    </customObject>
    <customObject id="-1" userLabel="First Responder" customClass="FirstResponder"/>
    <customObject id="-3" customClass="NSObject"/>
)" + objects +
           R"(
  </objects>
</document>
)";
}

std::string viewOf(const std::string& attributes) {
    return R"(<customView id="view-1" )" + attributes +
           R"(><rect key="frame" x="0.0" y="0.0" width="10" height="10"/></customView>)";
}

const std::string kRecordingView = viewOf(R"(customClass="RecordingView")");

// Keeps the leak checker from seeing what is allocated while it lives.
class LeakCheckerLooksAway {
public:
    LeakCheckerLooksAway() {
#ifdef LEAK_CHECKER_PRESENT
        __lsan_disable();
#endif
    }
    ~LeakCheckerLooksAway() {
#ifdef LEAK_CHECKER_PRESENT
        __lsan_enable();
#endif
    }
    LeakCheckerLooksAway(const LeakCheckerLooksAway&) = delete;
    LeakCheckerLooksAway& operator=(const LeakCheckerLooksAway&) = delete;
};
const std::string kOutlet = R"(<outlet property="uiViewInstance" destination="view-1" id="o-1"/>)";

class FactoryTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        pool = [[NSAutoreleasePool alloc] init];
        nibFolder = std::filesystem::path([[[NSBundle mainBundle] resourcePath] UTF8String]) /
                    "AUWrapCocoaView.gorm";
        factory = [[AUWrapCocoaViewFactory alloc] init];
        writeNib(nibWith(kRecordingView, kOutlet));
    }
    void TearDown() override {
        [factory release];
        [pool drain];
        ManualClockTest::TearDown();
    }

    // Compiles an interface document into the nib the factory loads.
    void writeNib(const std::string& xib) {
        InterfaceDocument document;
        std::string error;
        ASSERT_TRUE(readXib(xib, document, error)) << error;
        writeCompiledNib(archiveInterface(document));
    }
    void writeCompiledNib(const std::string& archive) {
        std::string error;
        ASSERT_TRUE(writeArchivedInterface(nibFolder, archive, error)) << error;
    }

    NSView* request() {
        return [factory uiViewForAudioUnit:au.handle() withSize:NSMakeSize(100, 100)];
    }

    NSAutoreleasePool* pool = nil;
    AUWrapCocoaViewFactory* factory = nil;
    std::filesystem::path nibFolder;
    FakeAudioUnit au;
};

} // namespace

TEST_F(FactoryTest, DescribesItself) {
    EXPECT_EQ([factory interfaceVersion], 0u);
    EXPECT_STREQ([[factory description] UTF8String], "Velmaric AUWrap Cocoa");
    // Each binary has its own copy of a protocol; the runtime knows the one it registered.
    EXPECT_TRUE([AUWrapCocoaViewFactory conformsToProtocol:objc_getProtocol("AUCocoaUIBase")]);
}

// The host gets the view with one reference, autoreleased, and nothing is lost. GNUstep's XML
// loader took the first three objects of a document for its placeholders, whatever they were,
// and left no reference on a view it took for one; compiled, a document without the
// application placeholder makes the same view with the same references.
TEST_F(FactoryTest, HandsOverAnAttachedViewWithOneReferenceAutoreleased) {
    const std::string withoutApplicationPlaceholder = [] {
        std::string nib = nibWith(kRecordingView, kOutlet);
        const std::string placeholder = R"(<customObject id="-3" customClass="NSObject"/>)";
        return nib.erase(nib.find(placeholder), placeholder.size());
    }();
    struct Case {
        const char* what;
        std::string nib;
    };
    const Case cases[] = {
        {"the view a top-level object", nibWith(kRecordingView, kOutlet)},
        {"the view taken for a placeholder", withoutApplicationPlaceholder},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        writeNib(testCase.nib);
        au.editor.calls.clear();
        au.editor.openParents.clear();
        NSAutoreleasePool* requestPool = [[NSAutoreleasePool alloc] init];
        NSView* view = [request() retain];
        [requestPool drain];

        ASSERT_NE(view, nil);
        EXPECT_TRUE([view isKindOfClass:[RecordingView class]]);
        EXPECT_EQ([view retainCount], 1u) << "only the host's reference is left";
        ASSERT_EQ(au.editor.openParents.size(), 1u);
        EXPECT_EQ(au.editor.openParents[0], static_cast<void*>(view));
        EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(0, 0, 400, 300)));

        [view release];
        EXPECT_EQ(au.editor.count("close"), 1);
        EXPECT_EQ([RecordingView liveCount], 0);
    }
}

TEST_F(FactoryTest, EveryRequestMakesAViewWithItsOwnPump) {
    NSView* first = request();
    NSView* second = request();
    ASSERT_NE(first, nil);
    ASSERT_NE(second, nil);
    EXPECT_NE(first, second);
    EXPECT_EQ(au.editor.count("open"), 2);

    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("idle"), 2);
}

// What AppKit makes of a nib it cannot fully honour differs: GNUstep fails the load of a nib
// naming an unknown class, where Apple's AppKit logs, puts a plain NSView in its place and
// answers YES; both readings are here (the plain NSView stands for Apple's). A nib damaged
// after the build (cut short, overwritten) or gone fails the load. Whatever the outlet ends
// up holding, anything but an AUWrapCocoaView gives nil and is sent nothing.
TEST_F(FactoryTest, NibsThatGiveNoViewAnswerNilAndLeaveNothingBehind) {
    const std::string sound = [] {
        InterfaceDocument document;
        std::string error;
        readXib(nibWith(kRecordingView, kOutlet), document, error);
        return archiveInterface(document);
    }();
    enum class Kind { Missing, Document, Archive };
    struct Case {
        const char* what;
        Kind kind;
        std::string content; // the document to compile, or the archive's bytes
        // GNUstep GUI gives up on such a nib halfway, by an exception inside its loader, and
        // loses what it had decoded so far (the archive's records: under 1 KB), with nothing
        // of its own named on the stacks. The leak checker looks away for that one request.
        bool gnustepGivesUpHalfway = false;
        // What it loses includes the view when the view's record came before the end: made,
        // never attached, never freed.
        int viewsGNUstepLoses = 0;
    };
    const Case cases[] = {
        {"missing", Kind::Missing, ""},
        {"empty", Kind::Archive, ""},
        {"not an archive", Kind::Archive, "<document><objects><customView id="},
        {"cut short before the view", Kind::Archive, sound.substr(0, 64)},
        {"cut short after the view", Kind::Archive, sound.substr(0, sound.size() - 8), true, 1},
        {"unknown class", Kind::Document,
         nibWith(viewOf(R"(customClass="NoSuchViewClass")"), kOutlet), true},
        {"unknown outlet", Kind::Document,
         nibWith(kRecordingView,
                 R"(<outlet property="noSuchOutlet" destination="view-1" id="o-1"/>)")},
        {"outlet not connected", Kind::Document, nibWith(kRecordingView, "")},
        {"outlet to a plain NSView", Kind::Document, nibWith(viewOf(""), kOutlet)},
        {"outlet to a view of another class", Kind::Document,
         nibWith(viewOf(R"(customClass="StrangerView")"), kOutlet)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        switch (testCase.kind) {
        case Kind::Missing:
            std::filesystem::remove_all(nibFolder);
            break;
        case Kind::Document:
            writeNib(testCase.content);
            break;
        case Kind::Archive:
            writeCompiledNib(testCase.content);
            break;
        }
        const int viewsBefore = [RecordingView liveCount];
        std::optional<LeakCheckerLooksAway> unwatched;
        if (testCase.gnustepGivesUpHalfway)
            unwatched.emplace();
        NSAutoreleasePool* requestPool = [[NSAutoreleasePool alloc] init];
        EXPECT_EQ(request(), nil);
        [requestPool drain];
        unwatched.reset();
        EXPECT_EQ([RecordingView liveCount], viewsBefore + testCase.viewsGNUstepLoses);
        EXPECT_EQ([StrangerView liveCount], 0);
        EXPECT_EQ([StrangerView setAUCount], 0);
        EXPECT_TRUE(au.editor.calls.empty());
    }
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft()) << "no pump was started";
}

// A view in a window: its superview holds it, and resizes it by the mask the nib gave it.
class ViewInASuperviewTest : public FactoryTest {
protected:
    void SetUp() override {
        FactoryTest::SetUp();
        std::ifstream shipped(SHIPPED_NIB, std::ios::binary);
        writeCompiledNib(std::string(std::istreambuf_iterator<char>(shipped), {}));
        contentView = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, 400, 300)];
    }
    void TearDown() override {
        [contentView release];
        FactoryTest::TearDown();
    }

    // GNUstep's views queue display work on the Foundation run loop, and a queued perform
    // holds its view until that loop runs; a host's event loop runs it all the time.
    static void runFoundationLoopOnce() {
        [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate distantPast]];
    }

    NSView* contentView = nil;
};

TEST_F(ViewInASuperviewTest, AnAutoresizedViewIsFittedBackAtTheNextIdleAndStaysThere) {
    NSView* view = request();
    ASSERT_NE(view, nil);
    EXPECT_EQ(NSApp, nil) << "the nib's placeholders started no application";
    EXPECT_TRUE([view isKindOfClass:[AUWrapCocoaView class]]);
    EXPECT_EQ([view autoresizingMask], NSViewMaxXMargin | NSViewMinYMargin) << "from the nib";
    [contentView addSubview:view];

    [contentView setFrame:NSMakeRect(0, 0, 600, 380)];
    EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(0, 80, 400, 300))) << "autoresized";

    runFor(k65ms * 1.5);
    EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(0, 0, 400, 300))) << "fitted back";
    EXPECT_EQ([view autoresizingMask], NSViewMaxXMargin | NSViewMinYMargin);

    const int changes = au.editor.count("getRect");
    runFor(k65ms * 10);
    EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(0, 0, 400, 300)));
    EXPECT_EQ(au.editor.count("getRect"), changes + 10) << "looked at every tick, moved by none";
    [view removeFromSuperview];
}

TEST_F(ViewInASuperviewTest, AViewTheHostReleasedIdlesUntilItsSuperviewLetsGo) {
    NSAutoreleasePool* requestPool = [[NSAutoreleasePool alloc] init];
    NSView* view = request();
    [contentView addSubview:view];
    [requestPool drain];

    runFor(k65ms * 3.5);
    EXPECT_EQ(au.editor.count("idle"), 3) << "kept alive by its superview alone";
    EXPECT_EQ(au.editor.count("close"), 0);

    NSAutoreleasePool* removalPool = [[NSAutoreleasePool alloc] init];
    [view removeFromSuperview];
    runFoundationLoopOnce();
    [removalPool drain];
    EXPECT_EQ(au.editor.count("close"), 1);
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft()) << "no timer left behind";
    EXPECT_EQ(au.editor.count("idle"), 3);
}

TEST_F(FactoryTest, RequestAfterASuccessfulOneDoesNotHandOutTheEarlierView) {
    ASSERT_NE(request(), nil);
    writeNib(nibWith("", ""));
    EXPECT_EQ(request(), nil);
}
