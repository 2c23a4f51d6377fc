// A view bundle for the checker's tests: a plain view that hosts the component's editor,
// keeps its frame on the editor's rectangle and idles the editor from a run-loop timer,
// built once sound and once per fault (FAULTY_VIEW_FAULT), each breaking one rule that a
// host relies on. Never a model for a real view.
#import <AudioUnit/AUCocoaUIView.h>
#include <AudioUnit/AudioUnit.h>
#import <Cocoa/Cocoa.h>

#include <AUWrap/AEffGUIEditor.h>

#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define FAULTY_VIEW_LEAK_CHECKED 1
#endif
#endif

#define FAULT_NONE 0
#define FAULT_PUMP_OUTLIVES_VIEW 1
#define FAULT_PUMP_IN_DEFAULT_MODE_ONLY 2
#define FAULT_REFIT_ON_EVERY_TICK 3
#define FAULT_CRASH_WITHOUT_UNIT 4
#define FAULT_LEAKS_ITSELF 5
#define FAULT_HANGS_IN_TICK 6
#define FAULT_KEEPS_MEMORY 7
// Not a fault: the pump is an NSTimer in the common modes, as much Cocoa code has it.
#define FAULT_NONE_NSTIMER_PUMP 8
#define FAULT_NSTIMER_OUTLIVES_VIEW 9
#define FAULT_NSTIMER_IN_DEFAULT_MODE_ONLY 10
#define PUMP_IS_NSTIMER                                                                            \
    (FAULTY_VIEW_FAULT == FAULT_NONE_NSTIMER_PUMP ||                                               \
     FAULTY_VIEW_FAULT == FAULT_NSTIMER_OUTLIVES_VIEW ||                                           \
     FAULTY_VIEW_FAULT == FAULT_NSTIMER_IN_DEFAULT_MODE_ONLY)

namespace {

const CFTimeInterval kPumpPeriod = 0.05;

// The component's classes are its own, under names of its own: the sanitizer's dynamic
// type check, which goes by class name, would stop these calls (see AUWrapCocoaView.mm).
#define ACROSS_THE_BINARY_CONTRACT __attribute__((no_sanitize("vptr")))

ACROSS_THE_BINARY_CONTRACT AEffGUIEditor* editorOf(AudioUnit unit) {
    AUPlugInObject* plugIn = nullptr;
    UInt32 size = sizeof(plugIn);
    AudioUnitGetProperty(unit, kEditorProperty, kAudioUnitScope_Global, 0, &plugIn, &size);
#if FAULTY_VIEW_FAULT == FAULT_CRASH_WITHOUT_UNIT
    // Takes the plug-in for granted: a disposed unit answers none.
    return plugIn->getEditor();
#else
    return plugIn != nullptr ? plugIn->getEditor() : nullptr;
#endif
}

ACROSS_THE_BINARY_CONTRACT NSRect editorFrame(AEffGUIEditor* editor) {
    ERect* rect = nullptr;
    editor->getRect(&rect);
    if (rect == nullptr)
        return NSZeroRect;
    return NSMakeRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

ACROSS_THE_BINARY_CONTRACT void openEditor(AEffGUIEditor* editor, void* parent) {
    editor->open(parent);
}
ACROSS_THE_BINARY_CONTRACT void idleEditor(AEffGUIEditor* editor) {
    editor->idle();
}
ACROSS_THE_BINARY_CONTRACT void closeEditor(AEffGUIEditor* editor) {
    editor->close();
}

} // namespace

@interface FaultyCocoaView : NSView {
    AudioUnit unit;
    CFRunLoopTimerRef pump;
    NSTimer* foundationPump;
}
- (void)attachTo:(AudioUnit)audioUnit;
- (void)tick;
@end

/// The NSTimer pump's target: an NSTimer holds its target, so the view is not it.
@interface FaultyPumpTarget : NSObject {
@public
    FaultyCocoaView* view;
}
- (void)tick:(NSTimer*)timer;
@end

@implementation FaultyPumpTarget
- (void)tick:(NSTimer*)timer {
    [view tick];
}
@end

#if !PUMP_IS_NSTIMER
static void pumpCallout(CFRunLoopTimerRef, void* info) {
    [static_cast<FaultyCocoaView*>(info) tick];
}
#endif

@implementation FaultyCocoaView

- (void)fit {
    AEffGUIEditor* editor = editorOf(unit);
    if (editor == nullptr)
        return;
    const NSRect wanted = editorFrame(editor);
#if FAULTY_VIEW_FAULT == FAULT_REFIT_ON_EVERY_TICK
    // Refits whatever its frame, and by way of a layout of its own: it fills its superview
    // first, then takes the editor's rectangle.
    if ([self superview] != nil)
        [self setFrame:[[self superview] bounds]];
#else
    if (NSEqualRects([self frame], wanted))
        return;
#endif
    [self setFrame:wanted];
}

- (void)attachTo:(AudioUnit)audioUnit {
    unit = audioUnit;
#if FAULTY_VIEW_FAULT == FAULT_LEAKS_ITSELF
    // Holds itself for as long as the editor is open, and forgets to let go.
    [self retain];
#ifdef FAULTY_VIEW_LEAK_CHECKED
    // The checker is to find this leak by itself. The leak checker would find it too, at
    // the exit of the check's process, and end it in the middle of its report: it looks
    // away from the view and from what the view holds (its timer, which holds it back).
    __lsan_ignore_object(self);
#endif
#elif FAULTY_VIEW_FAULT == FAULT_KEEPS_MEMORY
    // Keeps a buffer per view where it can still reach it (a cache that is never trimmed):
    // no leak the leak checker sees, and the view itself goes.
    static std::vector<std::unique_ptr<char[]>> kept;
    kept.emplace_back(new char[4096]);
    std::memset(kept.back().get(), 1, 4096);
#endif
    if (AEffGUIEditor* editor = editorOf(unit))
        openEditor(editor, self);
    [self fit];
#if PUMP_IS_NSTIMER
    FaultyPumpTarget* target = [[FaultyPumpTarget new] autorelease];
    target->view = self;
    foundationPump = [[NSTimer timerWithTimeInterval:kPumpPeriod
                                              target:target
                                            selector:@selector(tick:)
                                            userInfo:nil
                                             repeats:YES] retain];
#if FAULTY_VIEW_FAULT == FAULT_NSTIMER_IN_DEFAULT_MODE_ONLY
    [[NSRunLoop currentRunLoop] addTimer:foundationPump forMode:NSDefaultRunLoopMode];
#else
    [[NSRunLoop currentRunLoop] addTimer:foundationPump forMode:NSRunLoopCommonModes];
#endif
#else
    CFRunLoopTimerContext context = {0, self, nullptr, nullptr, nullptr};
    pump = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + kPumpPeriod,
                                kPumpPeriod, 0, 0, pumpCallout, &context);
#if FAULTY_VIEW_FAULT == FAULT_PUMP_IN_DEFAULT_MODE_ONLY
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), pump, kCFRunLoopDefaultMode);
#else
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), pump, kCFRunLoopCommonModes);
#endif
#endif
}

- (void)tick {
#if FAULTY_VIEW_FAULT == FAULT_HANGS_IN_TICK
    for (;;)
        pause();
#endif
    if (AEffGUIEditor* editor = editorOf(unit))
        idleEditor(editor);
    [self fit];
}

- (void)dealloc {
#if PUMP_IS_NSTIMER
#if FAULTY_VIEW_FAULT != FAULT_NSTIMER_OUTLIVES_VIEW
    [foundationPump invalidate];
#endif
    [foundationPump release];
#else
#if FAULTY_VIEW_FAULT != FAULT_PUMP_OUTLIVES_VIEW
    CFRunLoopTimerInvalidate(pump);
#endif
    CFRelease(pump);
#endif
    if (AEffGUIEditor* editor = editorOf(unit))
        closeEditor(editor);
    [super dealloc];
}

@end

@interface FaultyCocoaViewFactory : NSObject <AUCocoaUIBase>
@end

@implementation FaultyCocoaViewFactory

- (unsigned)interfaceVersion {
    return 0;
}

- (NSView*)uiViewForAudioUnit:(AudioUnit)audioUnit withSize:(NSSize)preferredSize {
    FaultyCocoaView* view = [[[FaultyCocoaView alloc]
        initWithFrame:NSMakeRect(0, 0, preferredSize.width, preferredSize.height)] autorelease];
    [view setAutoresizingMask:NSViewMaxXMargin | NSViewMinYMargin];
    [view attachTo:audioUnit];
    return view;
}

@end
