#import "ViewFixture.h"

#include <cvstguitimer.h>

#include <cstring>
#include <limits>

namespace {

class ViewTest : public ViewFixture {
protected:
    static NSRect frameOf(RecordingView* view) {
        NSRect frame = [view frame];
        view->messages->pop_back();
        return frame;
    }
};

void expectFrame(NSRect frame, double x, double y, double width, double height) {
    EXPECT_EQ(frame.origin.x, x);
    EXPECT_EQ(frame.origin.y, y);
    EXPECT_EQ(frame.size.width, width);
    EXPECT_EQ(frame.size.height, height);
}

} // namespace

TEST_F(ViewTest, AttachOpensTheEditorWithTheViewAsParentAndFitsTheFrame) {
    RecordingView* view = makeView();
    [view setAU:au.handle()];
    EXPECT_EQ(au.editor.calls, (Messages{"open", "getRect"}));
    ASSERT_EQ(au.editor.openParents.size(), 1u);
    EXPECT_EQ(au.editor.openParents[0], static_cast<void*>(view));
    expectFrame(frameOf(view), 0, 0, 400, 300);
    EXPECT_TRUE([view isOpaque]);
    EXPECT_FALSE([view isFlipped]);
}

// Every way of not having an editor: nothing is opened or fitted, and the idle pump is
// set up all the same.
TEST_F(ViewTest, WithoutAnEditorNothingIsOpenedButThePumpRuns) {
    struct Case {
        const char* what;
        void (*arrange)(FakeAudioUnit&);
        bool nullHandle;
    };
    const Case cases[] = {
        {"property not answered", [](FakeAudioUnit& fake) { fake.answersEditorProperty = false; },
         false},
        {"null plug-in object", [](FakeAudioUnit& fake) { fake.plugInAnswer = nullptr; }, false},
        {"plug-in without editor", [](FakeAudioUnit& fake) { fake.plugIn.editor = nullptr; },
         false},
        {"null audio unit handle", [](FakeAudioUnit&) {}, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        FakeAudioUnit fake;
        testCase.arrange(fake);
        RecordingView* view = makeView(NSMakeRect(1, 2, 3, 4));
        [view setAU:testCase.nullHandle ? nullptr : fake.handle()];

        EXPECT_TRUE(fake.editor.calls.empty());
        EXPECT_TRUE(view->messages->empty());
        ASSERT_NE([view idleTimer], nullptr);
        EXPECT_NE([view idleTimer]->getPlatformTimer(), nullptr);
        releaseView(view);
        EXPECT_TRUE(fake.editor.calls.empty()) << "nothing to close";
    }
}

// The refit compares integer rectangles, origin included, and touches the frame only when
// they differ, with the autoresizing mask cleared around the change.
TEST_F(ViewTest, RefitCases) {
    const CGFloat kNaN = std::numeric_limits<CGFloat>::quiet_NaN();
    const CGFloat kInfinity = std::numeric_limits<CGFloat>::infinity();
    const NSRect kFitted = NSMakeRect(0, 0, 400, 300);
    struct Case {
        const char* what;
        ERect editorRect; // top, left, bottom, right
        NSRect initialFrame;
        bool refits;
        NSRect fittedFrame;
    };
    const Case cases[] = {
        {"already fitted", {0, 0, 300, 400}, NSMakeRect(0, 0, 400, 300), false, {}},
        {"moved", {0, 0, 300, 400}, NSMakeRect(10, 20, 400, 300), true, NSMakeRect(0, 0, 400, 300)},
        {"fractions truncate", {0, 0, 300, 400}, NSMakeRect(0.9, 0, 400.7, 300.2), false, {}},
        {"negative left",
         {0, -10, 300, 390},
         NSMakeRect(0, 0, 400, 300),
         true,
         NSMakeRect(-10, 0, 400, 300)},
        {"negative fractions truncate toward zero",
         {0, 0, 300, 400},
         NSMakeRect(-0.9, -0.5, 400.9, 300.9),
         false,
         {}},
        {"resized", {5, 7, 105, 207}, NSMakeRect(0, 0, 400, 300), true, NSMakeRect(7, 5, 200, 100)},
        // Frames no integer holds: the arithmetic saturates, and the frame is fitted.
        {"NaN origin", {0, 0, 300, 400}, NSMakeRect(kNaN, 0, 400, 300), true, kFitted},
        {"NaN size", {0, 0, 300, 400}, NSMakeRect(0, 0, 400, kNaN), true, kFitted},
        {"infinite size", {0, 0, 300, 400}, NSMakeRect(0, 0, kInfinity, 300), true, kFitted},
        {"infinitely far",
         {0, 0, 300, 400},
         NSMakeRect(-kInfinity, kInfinity, 400, 300),
         true,
         kFitted},
        {"beyond 64 bits both ways",
         {0, 0, 300, 400},
         NSMakeRect(1e19, -1e19, 400, 300),
         true,
         kFitted},
        {"x plus width beyond 2^63",
         {0, 0, 300, 400},
         NSMakeRect(5e18, 0, 5e18, 300),
         true,
         kFitted},
        {"y plus height beyond 2^63",
         {0, 0, 300, 400},
         NSMakeRect(0, 9e18, 400, 9e18),
         true,
         kFitted},
    };
    const NSUInteger mask = NSViewWidthSizable | NSViewHeightSizable;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        FakeAudioUnit fake;
        fake.editor.rect = testCase.editorRect;
        RecordingView* view = makeView(testCase.initialFrame);
        [view setAutoresizingMask:mask];
        view->messages->clear();

        [view setAU:fake.handle()];

        if (!testCase.refits) {
            EXPECT_EQ(*view->messages, (Messages{"frame"}));
            continue;
        }
        EXPECT_EQ(*view->messages, (Messages{"frame", "autoresizingMask", "setAutoresizingMask:",
                                             "setFrame:", "setAutoresizingMask:"}));
        EXPECT_EQ(view->maskDuringSetFrame, 0u);
        EXPECT_EQ([view autoresizingMask], mask);
        const NSRect expected = testCase.fittedFrame;
        expectFrame(frameOf(view), expected.origin.x, expected.origin.y, expected.size.width,
                    expected.size.height);
    }
}

TEST_F(ViewTest, EditorWithoutARectangleLeavesTheFrameAlone) {
    au.editor.suppliesRect = false;
    RecordingView* view = makeView(NSMakeRect(1, 2, 3, 4));
    [view setAU:au.handle()];
    runFor(0.1);
    EXPECT_EQ(au.editor.count("idle"), 1);
    EXPECT_TRUE(view->messages->empty());
}

TEST_F(ViewTest, IdlesEvery65MillisecondsAndRefitsAfterEachIdle) {
    RecordingView* view = makeView();
    [view setAU:au.handle()];
    au.editor.calls.clear();

    runFor(k65ms - 1e-6);
    EXPECT_EQ(au.editor.count("idle"), 0) << "nothing before the first period";
    runFor(2e-6);
    EXPECT_EQ(au.editor.calls, (Messages{"idle", "getRect"}));

    au.editor.setRect(0, 0, 320, 480);
    runFor(k65ms);
    EXPECT_EQ(au.editor.count("idle"), 2);
    expectFrame(frameOf(view), 0, 0, 480, 320);
}

TEST_F(ViewTest, PumpRecognisesTheTimerMessageByAddressOnly) {
    RecordingView* view = makeView();
    [view setAU:au.handle()];
    au.editor.calls.clear();

    char sameText[sizeof("timer fired")];
    std::strcpy(sameText, VSTGUI::CVSTGUITimer::kMsgTimer);
    EXPECT_EQ([view idleTarget]->notify(nullptr, sameText), 1);
    EXPECT_TRUE(au.editor.calls.empty());

    EXPECT_EQ([view idleTarget]->notify(nullptr, VSTGUI::CVSTGUITimer::kMsgTimer), 1);
    EXPECT_EQ(au.editor.calls, (Messages{"idle", "getRect"}));

    au.answersEditorProperty = false;
    EXPECT_EQ([view idleTarget]->notify(nullptr, VSTGUI::CVSTGUITimer::kMsgTimer), 1);
    EXPECT_EQ(au.editor.count("idle"), 1);
}

TEST_F(ViewTest, EditorThatAppearsAfterAttachIsIdledFittedAndClosedButNeverOpened) {
    au.answersEditorProperty = false;
    RecordingView* view = makeView();
    [view setAU:au.handle()];
    runFor(0.1);
    EXPECT_TRUE(au.editor.calls.empty());

    au.answersEditorProperty = true;
    runFor(k65ms);
    EXPECT_EQ(au.editor.calls, (Messages{"idle", "getRect"}));
    expectFrame(frameOf(view), 0, 0, 400, 300);

    releaseView(view);
    EXPECT_EQ(au.editor.count("close"), 1);
    EXPECT_EQ(au.editor.count("open"), 0);
}

TEST_F(ViewTest, DeallocStopsThePumpAndClosesTheEditor) {
    RecordingView* view = makeView();
    [view setAU:au.handle()];
    releaseView(view);
    EXPECT_EQ(au.editor.calls.back(), "close");
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft()) << "no timer left behind";
    EXPECT_EQ(au.editor.count("idle"), 0);
}

TEST_F(ViewTest, DeallocWithoutAttachFindsNothingToClose) {
    RecordingView* view = makeView();
    releaseView(view);
    EXPECT_TRUE(au.editor.calls.empty());
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
}

TEST_F(ViewTest, ViewOutlivingItsAudioUnitFindsNoEditor) {
    RecordingView* view = makeView();
    [view setAU:au.handle()];
    au.dispose();
    au.editor.calls.clear();

    runFor(0.2);
    releaseView(view);
    EXPECT_TRUE(au.editor.calls.empty()) << "no idle and no close on a dead audio unit";
}

TEST_F(ViewTest, SecondAttachReplacesThePump) {
    RecordingView* view = makeView();
    [view setAU:au.handle()];
    [view setAU:au.handle()];
    EXPECT_EQ(au.editor.count("open"), 2);

    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("idle"), 1) << "one pump, not two";
}

TEST_F(ViewTest, TwoViewsShareTheEditorAndTheFirstToGoClosesIt) {
    RecordingView* first = makeView();
    RecordingView* second = makeView();
    [first setAU:au.handle()];
    [second setAU:au.handle()];
    EXPECT_EQ(au.editor.openParents,
              (std::vector<void*>{static_cast<void*>(first), static_cast<void*>(second)}));

    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("idle"), 2) << "each view runs its own pump";

    releaseView(first);
    EXPECT_EQ(au.editor.count("close"), 1);
    runFor(k65ms);
    EXPECT_EQ(au.editor.count("idle"), 3) << "the second view keeps idling";
}

// AppKit raises on a message the receiver does not understand, which is what a component
// that takes its parent for something else meets.
TEST_F(ViewTest, AMessageTheViewDoesNotUnderstandRaises) {
    RecordingView* view = makeView();
    NSString* raised = nil;
    @try {
        [view performSelector:@selector(noSuchMessageForAView)];
    } @catch (NSException* exception) {
        raised = [exception name];
    }
    EXPECT_TRUE([raised isEqualToString:NSInvalidArgumentException]);
}
