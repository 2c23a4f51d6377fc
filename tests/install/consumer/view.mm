// An Objective-C++ program outside the repository: a view subclass and a string literal.
#import <Cocoa/Cocoa.h>
#include <cstdio>

@interface SquareView : NSView
@end
@implementation SquareView
- (BOOL)isOpaque {
    return YES;
}
@end

int main() {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSView* view = [[[SquareView alloc] initWithFrame:NSMakeRect(0, 0, 20, 20)] autorelease];
    const bool ok = [view isOpaque] && [view frame].size.width == 20 &&
                    [@"square" isEqualToString:[NSString stringWithUTF8String:"square"]];
    std::printf("%s\n", ok ? "view ok" : "view wrong");
    [pool drain];
    return ok ? 0 : 1;
}
