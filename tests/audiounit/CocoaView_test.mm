// A host's way from an audio unit to its Cocoa view: the CocoaUI property names a class,
// the class conforms to AUCocoaUIBase, and it makes the view.
#import <AudioUnit/AUCocoaUIView.h>
#import <AudioUnit/AudioUnitProperties.h>

#include "FakeComponent.h"

#include <gtest/gtest.h>
#include <objc/runtime.h>

static AudioUnit unitOfLastView;

// The class the fake component's CocoaUI property names.
@interface FakeViewFactory : NSObject <AUCocoaUIBase>
@end

@implementation FakeViewFactory
- (unsigned)interfaceVersion {
    return 0;
}

- (NSView*)uiViewForAudioUnit:(AudioUnit)inAudioUnit withSize:(NSSize)inPreferredSize {
    unitOfLastView = inAudioUnit;
    NSRect frame = NSMakeRect(0, 0, inPreferredSize.width, inPreferredSize.height);
    return [[[NSView alloc] initWithFrame:frame] autorelease];
}
@end

namespace {

TEST(CocoaViewTest, TheClassTheUnitNamesMakesItsView) {
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(
                  fake::registerFake(fake::kWellBehaved, fourCharCode("Cocv")), &unit),
              noErr);
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0,
                                   &info, &size),
              noErr);
    Class factoryClass =
        objc_getClass(CFStringGetCStringPtr(info.mCocoaAUViewClass[0], kCFStringEncodingUTF8));
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
    ASSERT_NE(factoryClass, Nil);
    ASSERT_TRUE([factoryClass conformsToProtocol:@protocol(AUCocoaUIBase)]);

    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    id<AUCocoaUIBase> factory = [[factoryClass alloc] init];
    EXPECT_EQ([factory interfaceVersion], 0u);
    NSView* view = [factory uiViewForAudioUnit:unit withSize:NSMakeSize(400, 300)];
    EXPECT_EQ(unitOfLastView, unit);
    EXPECT_TRUE(NSEqualRects([view frame], NSMakeRect(0, 0, 400, 300)));
    [factory release];
    [pool drain];
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

} // namespace
