// The demo component as the view and a watching host see it: its properties, its editor's
// calls and rectangle schedule, and the monitor that reports them. The view bundle is not
// loaded in this program, so the shared timer is out of reach here.
#include "DemoUnit.h"
#include "ParentView.h"

#include <ManualClockTest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct PropertyCase {
    const char* name;
    AudioUnitPropertyID id;
    UInt32 size;
};

const PropertyCase kProperties[] = {
    {"editor", kEditorProperty, sizeof(void*)},
    {"cocoaView", kAudioUnitProperty_CocoaUI, sizeof(AudioUnitCocoaViewInfo)},
    {"monitor", kDemoEffectMonitorProperty, sizeof(void*)},
};

void PrintTo(const PropertyCase& property, std::ostream* out) {
    *out << property.name;
}

class DemoPropertyTest : public ::testing::TestWithParam<PropertyCase> {
protected:
    DemoUnit unit;
};

// Gives exactly the property's size in a zeroed 64-byte buffer and expects noErr with the size
// left as it was. For the Cocoa view property the answer holds a URL and a class name whose
// references pass to the reader, so both are released here.
TEST_P(DemoPropertyTest, AnswersExactlyItsSize) {
    std::array<unsigned char, 64> buffer{};
    UInt32 size = GetParam().size;
    ASSERT_EQ(AudioUnitGetProperty(unit.handle(), GetParam().id, kAudioUnitScope_Global, 0,
                                   buffer.data(), &size),
              noErr);
    EXPECT_EQ(size, GetParam().size);
    if (GetParam().id == kAudioUnitProperty_CocoaUI) {
        AudioUnitCocoaViewInfo info;
        // The buffer is a plain byte array, so the struct is copied out rather than read through a
        // cast pointer into it.
        std::memcpy(&info, buffer.data(), sizeof(info));
        CFRelease(info.mCocoaAUViewBundleLocation);
        CFRelease(info.mCocoaAUViewClass[0]);
    }
}

// The buffer is filled with 0xA5 so that any byte written would show. Room one byte short must be
// refused with kAudioUnitErr_InvalidParameter, leaving both the size and every byte of the buffer
// as they were.
TEST_P(DemoPropertyTest, TooSmallRoomIsRefusedWithoutWriting) {
    std::array<unsigned char, 64> buffer;
    buffer.fill(0xA5);
    const std::array<unsigned char, 64> untouched = buffer;
    UInt32 size = GetParam().size - 1;
    EXPECT_EQ(AudioUnitGetProperty(unit.handle(), GetParam().id, kAudioUnitScope_Global, 0,
                                   buffer.data(), &size),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(size, GetParam().size - 1);
    EXPECT_EQ(buffer, untouched);
}

// The lambda names each instantiated test after its case, for example
// "Answered/DemoPropertyTest.AnswersExactlyItsSize/editor".
INSTANTIATE_TEST_SUITE_P(Answered, DemoPropertyTest, ::testing::ValuesIn(kProperties),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case differs from an answered property in one thing only: an ID one off, the wrong scope,
// or element 1. It must get the error for that one thing. The room given is the whole 64-byte
// buffer, so size is never what is wrong.
TEST(DemoEffectTest, RefusesWhatItDoesNotHave) {
    struct Case {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus expected;
    };
    const Case cases[] = {
        {0, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty},
        {kEditorProperty + 1, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty},
        {kDemoEffectMonitorProperty - 1, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty},
        {kEditorProperty, kAudioUnitScope_Input, 0, kAudioUnitErr_InvalidScope},
        {kAudioUnitProperty_CocoaUI, kAudioUnitScope_Output, 0, kAudioUnitErr_InvalidScope},
        {kDemoEffectMonitorProperty, kAudioUnitScope_Global, 1, kAudioUnitErr_InvalidElement},
    };
    DemoUnit unit;
    for (const Case& c : cases) {
        std::array<unsigned char, 64> buffer{};
        UInt32 size = buffer.size();
        EXPECT_EQ(
            AudioUnitGetProperty(unit.handle(), c.id, c.scope, c.element, buffer.data(), &size),
            c.expected)
            << "property " << c.id << " scope " << c.scope << " element " << c.element;
    }
}

// The expected location is DEMO_COMPONENT's parent folder plus the bundle name. Both paths are
// normalised lexically, so spellings such as "a/./b" against "a/b" still compare equal.
TEST(DemoEffectTest, NamesTheViewBundleBesideItsOwnFolder) {
    DemoUnit unit;
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    ASSERT_EQ(AudioUnitGetProperty(unit.handle(), kAudioUnitProperty_CocoaUI,
                                   kAudioUnitScope_Global, 0, &info, &size),
              noErr);
    char path[4096];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true,
                                                 reinterpret_cast<UInt8*>(path), sizeof(path)));
    const std::filesystem::path expected =
        std::filesystem::path(DEMO_COMPONENT).parent_path() / "AUWrapCocoaView.bundle";
    EXPECT_EQ(std::filesystem::path(path).lexically_normal(), expected.lexically_normal());
    EXPECT_STREQ(CFStringGetCStringPtr(info.mCocoaAUViewClass[0], kCFStringEncodingUTF8),
                 "AUWrapCocoaViewFactory");
    // The reader owns the location: its one reference is the reader's to drop.
    EXPECT_EQ(CFGetRetainCount(info.mCocoaAUViewBundleLocation), 1);
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}

// Two instances in one process must share none of plug-in, editor or monitor. The editor's plug-in
// must be the instance's own.
TEST(DemoEffectTest, InstancesHaveTheirOwnPlugInEditorAndMonitor) {
    DemoUnit first;
    DemoUnit second;
    ASSERT_NE(first.plugIn(), nullptr);
    EXPECT_NE(first.plugIn(), second.plugIn());
    EXPECT_NE(first.editor(), second.editor());
    EXPECT_NE(first.monitor(), second.monitor());
    EXPECT_EQ(first.editor()->getPlugIn(), first.plugIn());
}

// The monitor identifies itself by magic and size, and every counter starts at zero; their sum
// catches any one that is not. The first getRect is counted as a call.
TEST(DemoEffectTest, MonitorStartsWithTheInitialRectangleAndNoCalls) {
    DemoUnit unit;
    const DemoEffectMonitor* monitor = unit.monitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->magic, kDemoEffectMonitorMagic);
    EXPECT_EQ(monitor->size, sizeof(DemoEffectMonitor));
    EXPECT_EQ(monitor->openCalls + monitor->closeCalls + monitor->idleCalls +
                  monitor->getRectCalls + monitor->globalTicks,
              0u);
    EXPECT_EQ(monitor->editorRect.x, 0);
    EXPECT_EQ(monitor->editorRect.y, 0);
    EXPECT_EQ(monitor->editorRect.width, kDemoEditorInitialWidth);
    EXPECT_EQ(monitor->editorRect.height, kDemoEditorInitialHeight);

    ERect* rect = nullptr;
    ASSERT_TRUE(unit.editor()->getRect(&rect));
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->right, kDemoEditorInitialWidth);
    EXPECT_EQ(rect->bottom, kDemoEditorInitialHeight);
    EXPECT_EQ(monitor->getRectCalls, 1u);
    // A null out-pointer is refused.
    EXPECT_FALSE(unit.editor()->getRect(nullptr));
}

// Records the events the monitor reports, with the rectangle at each.
struct EventLog {
    // Copies the rectangle as it is when the event is reported, so later resizes leave earlier
    // entries unchanged.
    static void record(void* context, DemoEffectEvent event, const DemoEffectMonitor* monitor) {
        static_cast<EventLog*>(context)->entries.push_back({event, monitor->editorRect});
    }
    struct Entry {
        DemoEffectEvent event;
        DemoEffectRect rect;
    };
    std::vector<Entry> entries;

    // Only the event kinds, in order, so they can be compared with an expected sequence.
    std::vector<DemoEffectEvent> events() const {
        std::vector<DemoEffectEvent> kinds;
        for (const Entry& entry : entries)
            kinds.push_back(entry.event);
        return kinds;
    }
};

// Every sixteenth idle flips the size between 400x300 and 440x320. It grows at 16, is back at 32
// and grows again at 48; at 15 and 31 it has not changed yet. The ERect fetched once is read after
// each run of idles, so the editor must update that same rectangle in place, with top and left
// kept at 0.
TEST(DemoEffectTest, RectangleGrowsAndShrinksEverySixteenthIdle) {
    DemoUnit unit;
    DemoEffectMonitor* monitor = unit.monitor();
    AEffGUIEditor* editor = unit.editor();
    ERect* rect = nullptr;
    editor->getRect(&rect);

    struct Step {
        int idlesBefore; // total idles when checked
        int width;
        int height;
    };
    const Step steps[] = {
        {15, 400, 300}, {16, 440, 320}, {31, 440, 320}, {32, 400, 300}, {48, 440, 320},
    };
    int idles = 0;
    for (const Step& step : steps) {
        while (idles < step.idlesBefore) {
            editor->idle();
            ++idles;
        }
        EXPECT_EQ(rect->right - rect->left, step.width) << "after " << idles << " idles";
        EXPECT_EQ(rect->bottom - rect->top, step.height) << "after " << idles << " idles";
        EXPECT_EQ(monitor->editorRect.width, step.width);
        EXPECT_EQ(monitor->editorRect.height, step.height);
    }
    EXPECT_EQ(monitor->idleCalls, 48u);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
}

// The expected sequence is open, one interval of idles, rectChange, then close. Entry
// kDemoEditorResizeInterval + 1 is the rectChange, because index 0 is open and the idles fill the
// indices after it. Its recorded width is already the grown one, which shows the monitor was
// updated before the event was reported.
TEST(DemoEffectTest, ReportsEachEventAfterUpdatingTheMonitor) {
    DemoUnit unit;
    DemoEffectMonitor* monitor = unit.monitor();
    EventLog log;
    monitor->eventContext = &log;
    monitor->eventCallback = &EventLog::record;
    AEffGUIEditor* editor = unit.editor();
    ParentView parent;

    editor->open(parent.get());
    for (int idle = 0; idle < kDemoEditorResizeInterval; ++idle)
        editor->idle();
    editor->close();

    std::vector<DemoEffectEvent> expected{DemoEffectEvent::open};
    expected.insert(expected.end(), kDemoEditorResizeInterval, DemoEffectEvent::idle);
    expected.push_back(DemoEffectEvent::rectChange);
    expected.push_back(DemoEffectEvent::close);
    EXPECT_EQ(log.events(), expected);
    EXPECT_EQ(log.entries[kDemoEditorResizeInterval + 1].rect.width,
              kDemoEditorInitialWidth + kDemoEditorResizeStepWidth);
    EXPECT_EQ(monitor->lastOpenParent, parent.get());
    // The unit is declared before the log, so it outlives it. Clearing the callback keeps anything
    // reported from here on from reaching the log's freed memory.
    monitor->eventCallback = nullptr;
}

// A close with nothing open is still counted, so three closes are counted for two opens. Opens are
// counted per view: the editor stays open until one close has been made for each open.
// lastOpenParent is the most recent parent.
TEST(DemoEffectTest, CountsOpensPerViewAndIgnoresAStrayClose) {
    DemoUnit unit;
    DemoEffectMonitor* monitor = unit.monitor();
    AEffGUIEditor* editor = unit.editor();
    ParentView firstView;
    ParentView secondView;

    editor->close();
    EXPECT_FALSE(editor->isOpen());
    editor->open(firstView.get());
    editor->open(secondView.get());
    editor->close();
    EXPECT_TRUE(editor->isOpen()) << "one view still shows the editor";
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(monitor->openCalls, 2u);
    EXPECT_EQ(monitor->closeCalls, 3u);
    EXPECT_EQ(monitor->lastOpenParent, secondView.get());
}

// Headless: the panels are added, sized and taken out without anything being drawn.
TEST(DemoEffectTest, ShowsAPanelInEachViewThatFollowsTheRectUntilItsClose) {
    DemoUnit unit;
    AEffGUIEditor* editor = unit.editor();
    ParentView firstView;
    ParentView secondView;

    editor->open(firstView.get());
    editor->open(secondView.get());
    for (const ParentView* view : {&firstView, &secondView}) {
        EXPECT_EQ(view->panelSize().width, kDemoEditorInitialWidth);
        EXPECT_EQ(view->panelSize().height, kDemoEditorInitialHeight);
    }
    for (int idle = 0; idle < kDemoEditorResizeInterval; ++idle)
        editor->idle();
    for (const ParentView* view : {&firstView, &secondView}) {
        EXPECT_EQ(view->panelSize().width, kDemoEditorInitialWidth + kDemoEditorResizeStepWidth);
        EXPECT_EQ(view->panelSize().height, kDemoEditorInitialHeight + kDemoEditorResizeStepHeight);
    }
    editor->close();
    EXPECT_EQ(firstView.subviewCount(), 0u) << "the first view opened is the first to close";
    EXPECT_EQ(secondView.subviewCount(), 1u);
    editor->close();
    EXPECT_EQ(secondView.subviewCount(), 0u);
}

// An open with a null parent counts as an open and takes a close of its own. After one close the
// view has no panel, but the editor is shut only after the second.
TEST(DemoEffectTest, AnOpenWithoutAParentShowsNoPanelAndStillCounts) {
    DemoUnit unit;
    ParentView view;
    unit.editor()->open(nullptr);
    unit.editor()->open(view.get());
    unit.editor()->idle();
    unit.editor()->close();
    EXPECT_EQ(view.subviewCount(), 0u);
    unit.editor()->close();
    EXPECT_FALSE(unit.editor()->isOpen());
    EXPECT_EQ(unit.monitor()->openCalls, 2u);
}

// A ManualClockTest fixture: runFor moves the manual clock and runs the loop, and noTimerLeft
// reports whether any timer is still scheduled.
class DemoWithoutViewBundleTest : public ManualClockTest {};

// Without the view bundle loaded, open still succeeds but registers no shared timer. A tenth of a
// second on the manual clock then finds no timer and no global tick.
TEST_F(DemoWithoutViewBundleTest, AnOpenEditorDoesWithoutTheSharedTimer) {
    DemoUnit unit;
    ParentView parent;
    ASSERT_TRUE(unit.editor()->open(parent.get()));
    EXPECT_FALSE(unit.monitor()->sharedTimerRegistered);
    // Nothing was scheduled.
    runFor(0.1);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_EQ(unit.monitor()->globalTicks, 0u);
    unit.editor()->close();
}

} // namespace
