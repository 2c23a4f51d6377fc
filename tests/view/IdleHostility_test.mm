// A tick survives whatever the editor does during its idle: a component may make the host
// release or re-attach the view, dispose of the audio unit, replace its editor, run the loop
// again or stop it. Each case checks the editor's calls afterwards and that no firing comes
// later; the sanitizer build checks that nothing freed is read on the way.
#import "ViewFixture.h"

#include <memory>

namespace {

class IdleHostilityTest : public ViewFixture {
protected:
    // A view attached to the audio unit.
    RecordingView* attachedView() {
        RecordingView* view = makeView();
        [view setAU:au.handle()];
        return view;
    }
    // The editor's next idle runs `action`, and later idles nothing.
    void onFirstIdle(FakeEditor& editor, std::function<void()> action) {
        editor.onIdle = [&editor, action] {
            editor.onIdle = nullptr;
            action();
        };
    }
};

} // namespace

TEST_F(IdleHostilityTest, TheHostReleasesTheViewDuringIdle) {
    RecordingView* view = attachedView();
    onFirstIdle(au.editor, [&] { releaseView(view); });
    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("idle"), 1);
    EXPECT_EQ(au.editor.count("close"), 1);
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_EQ(au.editor.count("idle"), 1);
    EXPECT_EQ([RecordingView liveCount], 0);
}

TEST_F(IdleHostilityTest, TheHostReleasesEveryViewDuringIdle) {
    RecordingView* first = attachedView();
    RecordingView* second = attachedView();
    onFirstIdle(au.editor, [&] {
        releaseView(first);
        releaseView(second);
    });
    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("idle"), 1) << "the second view's tick, due too, never comes";
    EXPECT_EQ(au.editor.count("close"), 2);
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_EQ([RecordingView liveCount], 0);
}

TEST_F(IdleHostilityTest, TheHostAttachesTheViewAgainDuringIdle) {
    RecordingView* view = attachedView();
    onFirstIdle(au.editor, [&] { [view setAU:au.handle()]; });
    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("open"), 2);
    EXPECT_EQ(au.editor.count("idle"), 1);
    runFor(k65ms);
    EXPECT_EQ(au.editor.count("idle"), 2) << "one pump, from the second attach on";
    releaseView(view);
    EXPECT_EQ(au.editor.count("close"), 1);
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
}

TEST_F(IdleHostilityTest, TheAudioUnitIsDisposedDuringIdle) {
    RecordingView* view = attachedView();
    onFirstIdle(au.editor, [&] { au.dispose(); });
    runFor(k65ms * 3.5);
    EXPECT_EQ(au.editor.calls, (Messages{"open", "getRect", "idle"}))
        << "no refit after the idle, no idle after it";
    releaseView(view);
    EXPECT_EQ(au.editor.count("close"), 0) << "a dead audio unit has no editor to close";
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
}

TEST_F(IdleHostilityTest, TheComponentReplacesItsEditorDuringIdle) {
    auto doomed = std::make_unique<FakeEditor>();
    au.plugIn.editor = doomed.get();
    RecordingView* view = attachedView();
    au.editor.setRect(0, 0, 200, 100);
    onFirstIdle(*doomed, [&] {
        au.plugIn.editor = &au.editor;
        doomed.reset();
    });
    runFor(k65ms * 1.5);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(au.editor.calls, (Messages{"getRect"})) << "the refit asks the editor it finds";
    EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(0, 0, 100, 200)));
    runFor(k65ms);
    EXPECT_EQ(au.editor.count("idle"), 1);
    releaseView(view);
    EXPECT_EQ(au.editor.count("close"), 1);
}

namespace {

void releaseFromTimer(CFRunLoopTimerRef, void* action) {
    (*static_cast<std::function<void()>*>(action))();
}

} // namespace

TEST_F(IdleHostilityTest, TheEditorRunsANestedLoopThatReleasesAnotherView) {
    RecordingView* first = attachedView();
    RecordingView* second = attachedView();
    std::function<void()> releaseSecond = [&] { releaseView(second); };
    onFirstIdle(au.editor, [&] {
        CFRunLoopTimerContext context = {0, &releaseSecond, nullptr, nullptr, nullptr};
        CFRunLoopTimerRef oneShot = CFRunLoopTimerCreate(
            kCFAllocatorDefault, CFAbsoluteTimeGetCurrent(), 0, 0, 0, releaseFromTimer, &context);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), oneShot, kCFRunLoopDefaultMode);
        CFRelease(oneShot);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.001, false);
    });
    runFor(k65ms * 1.5);
    EXPECT_EQ(au.editor.count("close"), 1) << "the second view went in the nested run";
    const int idles = au.editor.count("idle");
    runFor(k65ms);
    EXPECT_EQ(au.editor.count("idle"), idles + 1) << "the first view idles on, alone";
    releaseView(first);
    EXPECT_EQ(au.editor.count("close"), 2);
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
}

TEST_F(IdleHostilityTest, TheEditorStopsTheLoopDuringIdle) {
    RecordingView* view = attachedView();
    onFirstIdle(au.editor, [] { CFRunLoopStop(CFRunLoopGetCurrent()); });
    EXPECT_EQ(runFor(1.0), kCFRunLoopRunStopped);
    EXPECT_EQ(au.editor.count("idle"), 1);
    EXPECT_EQ(au.editor.count("getRect"), 2) << "the tick finished with its refit";
    runFor(k65ms);
    EXPECT_EQ(au.editor.count("idle"), 2) << "the pump goes on in the next run";
    releaseView(view);
    EXPECT_EQ(au.editor.count("close"), 1);
}
