// The view a host shows for the audio unit: it hosts the plug-in's editor, keeps its
// frame equal to the editor's rectangle, and idles the editor while it lives.
#pragma once

#include <AudioUnit/AudioUnit.h>
#import <Cocoa/Cocoa.h>

#include "cbaseobject.h"

@class AUWrapCocoaView;
namespace VSTGUI {
class CVSTGUITimer;
}

/// The idle pump's target: on every timer message it idles the editor and refits the view.
class AUCocoaViewTimer : public VSTGUI::CBaseObject {
public:
    AUCocoaViewTimer(AUWrapCocoaView* pumpedView, AudioUnit pumpedAudioUnit);
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;

private:
    AUWrapCocoaView* view; // not owned, not retained
    AudioUnit audioUnit;   // not owned
};

@interface AUWrapCocoaView : NSView {
    AUCocoaViewTimer* timero;    // the idle pump's target; owned
    VSTGUI::CVSTGUITimer* timer; // the idle pump's timer; owned
    AudioUnit mAU;               // not owned
}

/// Attaches the view to `au`: opens the plug-in's editor inside the view, fits the
/// frame to it and starts idling it.
- (void)setAU:(AudioUnit)au;

@end
