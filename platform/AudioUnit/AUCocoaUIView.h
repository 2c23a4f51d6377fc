// The protocol of the class that makes an audio unit's Cocoa view; the unit names that
// class and its bundle through kAudioUnitProperty_CocoaUI. Objective-C only.
#pragma once

#import <AudioUnit/AUComponent.h>
#import <Cocoa/Cocoa.h>

@protocol AUCocoaUIBase <NSObject>
/// The revision of this protocol the class implements.
- (unsigned)interfaceVersion;
/// A view for `inAudioUnit`, ideally of `inPreferredSize`. Like any method that neither
/// allocs nor copies, it hands the view out autoreleased: a caller that keeps it retains it.
- (NSView*)uiViewForAudioUnit:(AudioUnit)inAudioUnit withSize:(NSSize)inPreferredSize;
@end
