// The class an Audio Unit host instantiates to obtain the plug-in's view.
#pragma once

#import <AudioUnit/AUCocoaUIView.h>
#import <Cocoa/Cocoa.h>

@class AUWrapCocoaView;

@interface AUWrapCocoaViewFactory : NSObject <AUCocoaUIBase> {
    // Filled by loading the nib; empty between requests.
    AUWrapCocoaView* uiViewInstance;
}
@end
