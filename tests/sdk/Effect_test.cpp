// The SDK's plumbing as a view and a host meet it: the properties an instance answers, and
// the editor monitor following every call the view makes to the effect's editor.
#include <AUWrap/Effect.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An editor that records the calls it gets and grows on its second idle.
class RecordingEditor : public AEffGUIEditor {
public:
    void* getPlugIn() override { return nullptr; }
    // Hands out the address of `size` itself, so the test can compare pointers and idle() can
    // change the rectangle in place.
    bool getRect(ERect** rect) override {
        *rect = &size;
        return true;
    }
    bool open(void* parent) override {
        calls.push_back("open");
        openedIn = parent;
        return true;
    }
    void close() override { calls.push_back("close"); }
    bool isOpen() override { return false; }
    void idle() override {
        calls.push_back("idle");
        // On the second idle, right goes from 400 to 500. With top 0, left 0 and bottom 300, the
        // width becomes 500 and the height stays 300.
        if (++idles == 2)
            size.right = 500;
    }

    // The order is top, left, bottom, right, so this starts as 400 wide and 300 high.
    ERect size{0, 0, 300, 400};
    int idles = 0;
    void* openedIn = nullptr;
    std::vector<std::string> calls;
};

class TestEffect : public auwrap::Effect {
public:
    // The plug-in offers the recording editor only while `hasEditor` is set.
    AEffGUIEditor* editor() override { return hasEditor ? &recording : nullptr; }
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, void* outData,
                         UInt32* ioDataSize) override {
        // Only property 42 is answered (with the UInt32 7). Every other id is refused, so the test
        // can tell effect-handled reads from refused ones.
        if (id != 42)
            return kAudioUnitErr_InvalidProperty;
        return auwrap::answerProperty(UInt32{7}, outData, ioDataSize);
    }

    RecordingEditor recording;
    bool hasEditor = true;
};

} // namespace

AUWRAP_EFFECT_FACTORY(TestEffectFactory, TestEffect)

namespace {

using GetProperty = OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                 void*, UInt32*);

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance = TestEffectFactory(nullptr);
        ASSERT_NE(instance, nullptr);
        // Every property read in these tests goes through the instance's own get-property
        // selector, just as a host would call it.
        getProperty = reinterpret_cast<GetProperty>(instance->Lookup(kAudioUnitGetPropertySelect));
        ASSERT_NE(getProperty, nullptr);
        AUPlugInObject* plugIn = nullptr;
        ASSERT_EQ(read(kEditorProperty, plugIn), noErr);
        // The plug-in object that the editor property answers is the TestEffect instance, so the
        // cast gives the test the effect's fields.
        effect = static_cast<TestEffect*>(plugIn);
        AUWrapEditorMonitor* watched = nullptr;
        // The monitor is reached the same way as a host or view would reach it: as a pointer
        // answered by a property.
        ASSERT_EQ(read(kAUWrapEditorMonitorProperty, watched), noErr);
        monitor = watched;
    }
    void TearDown() override {
        // A failed assertion in SetUp can leave `instance` null, so Close is called only when an
        // instance exists.
        if (instance != nullptr)
            instance->Close(instance);
    }

    template <typename Value>
    OSStatus read(AudioUnitPropertyID id, Value& value, AudioUnitScope scope = 0,
                  AudioUnitElement element = 0) {
        UInt32 size = sizeof(Value);
        return getProperty(instance, id, scope, element, &value, &size);
    }

    AudioComponentPlugInInterface* instance = nullptr;
    GetProperty getProperty = nullptr;
    TestEffect* effect = nullptr;
    AUWrapEditorMonitor* monitor = nullptr;
};

struct Events {
    std::vector<AUWrapEditorEvent> seen;
    // Matches the monitor's event callback; `context` is the Events object the test stores in
    // eventContext.
    static void record(void* context, AUWrapEditorEvent event, const AUWrapEditorMonitor*) {
        static_cast<Events*>(context)->seen.push_back(event);
    }
};

TEST_F(EffectTest, TheMonitorFollowsEveryCallTheViewMakesToTheEditor) {
    EXPECT_EQ(monitor->magic, kAUWrapEditorMonitorMagic);
    EXPECT_EQ(monitor->size, sizeof(AUWrapEditorMonitor));
    Events events;
    monitor->eventCallback = &Events::record;
    monitor->eventContext = &events;

    AEffGUIEditor* const editor = effect->getEditor();
    ASSERT_NE(editor, nullptr);
    int parent = 0;
    ERect* rect = nullptr;
    // This is the one getRect call the monitor counts. It also gives the first rectChange event,
    // for the 400 by 300 rectangle.
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect, &effect->recording.size);
    EXPECT_TRUE(editor->open(&parent));
    for (int i = 0; i < 3; ++i)
        editor->idle();
    editor->close();

    EXPECT_EQ(effect->recording.calls,
              (std::vector<std::string>{"open", "idle", "idle", "idle", "close"}));
    EXPECT_EQ(effect->recording.openedIn, &parent);
    EXPECT_EQ(monitor->openCalls, 1u);
    EXPECT_EQ(monitor->idleCalls, 3u);
    EXPECT_EQ(monitor->closeCalls, 1u);
    EXPECT_EQ(monitor->getRectCalls, 1u);
    EXPECT_EQ(monitor->lastOpenParent, &parent);
    EXPECT_EQ(monitor->editorRect.width, 500);
    EXPECT_EQ(monitor->editorRect.height, 300);
    using E = AUWrapEditorEvent;
    // The second rectChange comes after the second idle, when the width grows to 500. The third
    // idle changes nothing, so it adds no event.
    EXPECT_EQ(events.seen, (std::vector<E>{E::rectChange, E::open, E::idle, E::idle, E::rectChange,
                                           E::idle, E::close}));
}

TEST_F(EffectTest, AnEffectWithoutAnEditorGivesTheViewNone) {
    // The editor is chosen on each call, so clearing the flag after SetUp is enough for getEditor
    // to answer null.
    effect->hasEditor = false;
    EXPECT_EQ(effect->getEditor(), nullptr);
}

TEST_F(EffectTest, AnswersTheViewBundleInTheComponentsResources) {
    AudioUnitCocoaViewInfo info{};
    ASSERT_EQ(read(kAudioUnitProperty_CocoaUI, info), noErr);
    char path[4096] = "";
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true,
                                                 reinterpret_cast<UInt8*>(path), sizeof(path)));
    EXPECT_EQ(std::string(path), auwrap::viewBundleInResources());
    EXPECT_NE(std::string(path).find("/Resources/AUWrapCocoaView.bundle"), std::string::npos);
    char name[64] = "";
    ASSERT_TRUE(
        CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof(name), kCFStringEncodingUTF8));
    EXPECT_STREQ(name, "AUWrapCocoaViewFactory");
    // The caller owns the URL and the class name in the answered view info, so the test releases
    // both.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}

TEST_F(EffectTest, RefusesWhatItCannotAnswerAndHandsOtherPropertiesToTheEffect) {
    void* pointer = nullptr;
    // These properties are answered only in global scope and for element 0. Input scope and
    // element 1 each get their own error.
    EXPECT_EQ(read(kEditorProperty, pointer, kAudioUnitScope_Input), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(read(kAUWrapEditorMonitorProperty, pointer, 0, 1), kAudioUnitErr_InvalidElement);
    uint16_t tooSmall = 0x1234;
    EXPECT_EQ(read(kEditorProperty, tooSmall), kAudioUnitErr_InvalidParameter);
    // A refused read leaves the caller's buffer untouched.
    EXPECT_EQ(tooSmall, 0x1234);
    UInt32 answer = 0;
    EXPECT_EQ(read(42, answer), noErr);
    EXPECT_EQ(answer, 7u);
    // Property 43 reaches the effect's getProperty and is refused there.
    EXPECT_EQ(read(43, answer), kAudioUnitErr_InvalidProperty);
}

// Without the view bundle in the process there is no timer to join: nothing happens.
TEST_F(EffectTest, JoiningTheSharedTimerWithoutTheBundleLoadedDoesNothing) {
    effect->joinSharedTimer();
    EXPECT_FALSE(monitor->sharedTimerRegistered);
    effect->leaveSharedTimer();
    // Leaving a timer that was never joined counts no ticks.
    EXPECT_EQ(monitor->globalTicks, 0u);
}

} // namespace
