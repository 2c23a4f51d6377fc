#import "AUWrapCocoaView.h"

#include "crect.h"
#include "cvstguitimer.h"

#include <AUWrap/AEffGUIEditor.h>

#include <cmath>
#include <limits>

namespace {

const int32_t kIdleFireTime = 65;

// Calls into the component. Its plug-in object and editor keep our declarations' binary
// layout (AEffGUIEditor.h) but are classes of its own, with names of its own, so the
// undefined-behaviour sanitizer's check of dynamic types, which goes by class name, would
// stop every one of these calls in a sanitized build. The check is off for these calls only.
#define ACROSS_THE_BINARY_CONTRACT __attribute__((no_sanitize("vptr")))

ACROSS_THE_BINARY_CONTRACT AEffGUIEditor* editorOf(AUPlugInObject* plugIn) {
    return plugIn->getEditor();
}
ACROSS_THE_BINARY_CONTRACT void getRectOf(AEffGUIEditor* editor, ERect** rect) {
    editor->getRect(rect);
}
ACROSS_THE_BINARY_CONTRACT void openIn(AEffGUIEditor* editor, void* parent) {
    editor->open(parent);
}
ACROSS_THE_BINARY_CONTRACT void closeEditor(AEffGUIEditor* editor) {
    editor->close();
}
ACROSS_THE_BINARY_CONTRACT void idleEditor(AEffGUIEditor* editor) {
    editor->idle();
}

// The plug-in object is reached through the audio unit for every use and never cached:
// the component may swap or drop its editor at any time. A null or dead handle simply
// leaves the value null.
AEffGUIEditor* getEditorFromAU(AudioUnit au) {
    AUPlugInObject* plugIn = nullptr;
    UInt32 size = sizeof(plugIn);
    AudioUnitGetProperty(au, kEditorProperty, kAudioUnitScope_Global, 0, &plugIn, &size);
    if (plugIn == nullptr)
        return nullptr;
    return editorOf(plugIn);
}

// Truncates toward zero. A coordinate beyond what 64 bits hold (a host may set any frame)
// saturates at the nearest limit. NaN, which has no integer, is taken as the lowest one,
// which no editor rectangle has: a frame with a NaN in it is never taken for fitted.
int64_t truncatedCoordinate(CGFloat value) {
    if (std::isnan(value))
        return std::numeric_limits<int64_t>::min();
    const CGFloat twoTo63 = 9223372036854775808.0;
    if (value >= twoTo63)
        return std::numeric_limits<int64_t>::max();
    if (value < -twoTo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Fits the view's frame, origin and size, to the editor's rectangle. The autoresizing
// mask is cleared around the change so that the host's layout does not fight the fit.
void HandleSize(NSView* view, AEffGUIEditor* editor) {
    ERect* rect = nullptr;
    getRectOf(editor, &rect);
    if (rect == nullptr)
        return;
    const VSTGUI::CRect editorRect(rect->left, rect->top, rect->right, rect->bottom);

    const NSRect frame = [view frame];
    VSTGUI::CRect viewRect(truncatedCoordinate(frame.origin.x), truncatedCoordinate(frame.origin.y),
                           0, 0);
    viewRect.setWidth(truncatedCoordinate(frame.size.width));
    viewRect.setHeight(truncatedCoordinate(frame.size.height));
    if (editorRect == viewRect)
        return;

    const NSUInteger mask = [view autoresizingMask];
    [view setAutoresizingMask:0];
    [view setFrame:NSMakeRect(static_cast<CGFloat>(editorRect.left),
                              static_cast<CGFloat>(editorRect.top),
                              static_cast<CGFloat>(editorRect.getWidth()),
                              static_cast<CGFloat>(editorRect.getHeight()))];
    [view setAutoresizingMask:mask];
}

} // namespace

AUCocoaViewTimer::AUCocoaViewTimer(AUWrapCocoaView* pumpedView, AudioUnit pumpedAudioUnit)
    : view(pumpedView), audioUnit(pumpedAudioUnit) {}

// The editor is looked up before the message is looked at: every notification costs one
// property read, and only the timer's own message, matched by address, does any work.
//
// The editor's idle may do anything a component can: make the host release or re-attach
// this view (which deletes this object and the timer that called it), dispose of the audio
// unit, replace its editor, or run the loop again. So what the refit needs is copied first,
// the view is kept alive to the end of the tick, and the editor is looked up again after the
// idle: nothing reads this object, or an editor pointer, across it.
//
// A tick comes straight from the run loop, which drains no autorelease pool of its own, so
// it brings one: what the idle and the refit autorelease (the frame notification, which
// holds the view) goes at the end of the tick, not when the host's outermost pool drains.
VSTGUI::CMessageResult AUCocoaViewTimer::notify(VSTGUI::CBaseObject* sender, const char* message) {
    AUWrapCocoaView* const pumpedView = view;
    const AudioUnit pumpedAudioUnit = audioUnit;
    AEffGUIEditor* editor = getEditorFromAU(pumpedAudioUnit);
    if (editor != nullptr && message == VSTGUI::CVSTGUITimer::kMsgTimer) {
        NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
        // Held by the tick's pool, so that it is let go however the tick ends: an idle that
        // raises leaves the pool to the host's.
        [[pumpedView retain] autorelease];
        idleEditor(editor);
        if (AEffGUIEditor* current = getEditorFromAU(pumpedAudioUnit))
            HandleSize(pumpedView, current);
        [pool drain];
    }
    return VSTGUI::kMessageNotified;
}

@interface AUWrapCocoaView ()
- (void)tearDownIdlePump;
@end

@implementation AUWrapCocoaView

- (BOOL)isOpaque {
    return YES;
}

- (void)setAU:(AudioUnit)au {
    // Attaching again replaces the earlier pump rather than leaving it running unowned.
    [self tearDownIdlePump];

    mAU = au;
    if (AEffGUIEditor* editor = getEditorFromAU(mAU)) {
        openIn(editor, self);
        HandleSize(self, editor);
    }

    timero = new AUCocoaViewTimer(self, mAU);
    timer = new VSTGUI::CVSTGUITimer(timero, kIdleFireTime);
    timer->start();
}

// The timer goes first, so no firing can reach a deleted target.
- (void)tearDownIdlePump {
    delete timer;
    timer = nullptr;
    delete timero;
    timero = nullptr;
}

- (void)dealloc {
    [self tearDownIdlePump];
    if (AEffGUIEditor* editor = getEditorFromAU(mAU))
        closeEditor(editor);
    [super dealloc];
}

@end
