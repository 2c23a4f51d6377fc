// An AUWrapCocoaView that records the messages the refit sends it, and can reach into
// the idle pump the way only the view itself can.
#pragma once

#import <AUWrapCocoaView.h>

#include <string>
#include <vector>

@interface RecordingView : AUWrapCocoaView {
@public
    std::vector<std::string>* messages;
    NSUInteger maskDuringSetFrame;
}
- (AUCocoaViewTimer*)idleTarget;
- (VSTGUI::CVSTGUITimer*)idleTimer;
/// Live RecordingView objects, to prove that nothing is leaked.
+ (int)liveCount;
@end
