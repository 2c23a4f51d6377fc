// The factory loads "AUWrapCocoaView.xib" from the resources of the bundle that holds its
// class: for this program, the main bundle, i.e. the folder the program lives in. Each
// test writes the nib it needs there, so the tests of this program run one at a time.
#import "FakeAudioUnit.h"
#import "RecordingView.h"

#import <AUWrapCocoaViewFactory.h>
#include <ManualClockTest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const double k65ms = 0.0650000050663948;

std::string nibWith(const std::string &objects, const std::string &connections) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<document type="com.apple.InterfaceBuilder3.Cocoa.XIB" version="3.0">
  <objects>
    <customObject id="-2" userLabel="File's Owner" customClass="AUWrapCocoaViewFactory">
      <connections>)" +
           connections + R"(</connections>
    </customObject>
    <customObject id="-1" userLabel="First Responder" customClass="FirstResponder"/>
)" + objects +
           R"(
  </objects>
</document>
)";
}

const std::string kRecordingView = R"(<customView id="view-1" customClass="RecordingView">
      <rect key="frame" x="0.0" y="0.0" width="10" height="10"/>
    </customView>)";
const std::string kOutlet = R"(<outlet property="uiViewInstance" destination="view-1" id="o-1"/>)";

class FactoryTest : public ManualClockTest {
  protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        pool = [[NSAutoreleasePool alloc] init];
        factory = [[AUWrapCocoaViewFactory alloc] init];
        writeNib(nibWith(kRecordingView, kOutlet));
    }
    void TearDown() override {
        [factory release];
        [pool drain];
        std::filesystem::remove(nibPath());
        ManualClockTest::TearDown();
    }

    static std::filesystem::path nibPath() {
        return std::filesystem::path([[[NSBundle mainBundle] resourcePath] UTF8String]) /
               "AUWrapCocoaView.xib";
    }
    static void writeNib(const std::string &text) { std::ofstream(nibPath()) << text; }

    NSView *request() {
        return [factory uiViewForAudioUnit:au.handle() withSize:NSMakeSize(100, 100)];
    }

    NSAutoreleasePool *pool = nil;
    AUWrapCocoaViewFactory *factory = nil;
    FakeAudioUnit au;
};

} // namespace

TEST_F(FactoryTest, DescribesItself) {
    EXPECT_EQ([factory interfaceVersion], 0u);
    EXPECT_STREQ([[factory description] UTF8String], "Velmaric AUWrap Cocoa");
    EXPECT_TRUE([AUWrapCocoaViewFactory conformsToProtocol:@protocol(AUCocoaUIBase)]);
}

TEST_F(FactoryTest, HandsOverAnAttachedViewWithOneReferenceAutoreleased) {
    NSView *view = nil;
    NSAutoreleasePool *requestPool = [[NSAutoreleasePool alloc] init];
    view = [request() retain];
    [requestPool drain];

    ASSERT_NE(view, nil);
    EXPECT_TRUE([view isKindOfClass:[RecordingView class]]);
    EXPECT_EQ([view retainCount], 1u) << "only the host's reference is left";
    ASSERT_EQ(au.editor.openParents.size(), 1u);
    EXPECT_EQ(au.editor.openParents[0], static_cast<void *>(view));
    EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(0, 0, 400, 300)));

    [view release];
    EXPECT_EQ(au.editor.count("close"), 1);
    EXPECT_EQ([RecordingView liveCount], 0);
}

TEST_F(FactoryTest, EveryRequestMakesAViewWithItsOwnPump) {
    NSView *first = request();
    NSView *second = request();
    ASSERT_NE(first, nil);
    ASSERT_NE(second, nil);
    EXPECT_NE(first, second);
    EXPECT_EQ(au.editor.count("open"), 2);

    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("idle"), 2);
}

TEST_F(FactoryTest, NibsThatGiveNoViewAnswerNilAndLeakNothing) {
    struct Case {
        const char *what;
        const char *nib; // null: no nib at all
    };
    const std::string unknownClass = nibWith(
        R"(<customView id="view-1" customClass="NoSuchViewClass"/>)" + kRecordingView, kOutlet);
    const std::string unknownOutlet = nibWith(
        kRecordingView, R"(<outlet property="noSuchOutlet" destination="view-1" id="o-1"/>)");
    const std::string noConnection = nibWith("", "");
    const Case cases[] = {
        {"missing", nullptr},
        {"malformed", "<document><objects><customView id="},
        {"unknown class", unknownClass.c_str()},
        {"unknown outlet", unknownOutlet.c_str()},
        {"outlet not connected", noConnection.c_str()},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        if (testCase.nib == nullptr)
            std::filesystem::remove(nibPath());
        else
            writeNib(testCase.nib);
        EXPECT_EQ(request(), nil);
        EXPECT_EQ([RecordingView liveCount], 0);
        EXPECT_TRUE(au.editor.calls.empty());
    }
    EXPECT_EQ(runFor(1.0), kCFRunLoopRunFinished) << "no pump was started";
}

TEST_F(FactoryTest, RequestAfterASuccessfulOneDoesNotHandOutTheEarlierView) {
    ASSERT_NE(request(), nil);
    writeNib(nibWith("", ""));
    EXPECT_EQ(request(), nil);
}
