#import "ViewWindow.h"

#import <AppKit/AppKit.h>

/// Sizes the window to the shown view whenever the view's frame changes.
@interface AUWrapHostWindowFollower : NSObject {
    NSWindow* window;
}
- (instancetype)initWithWindow:(NSWindow*)followingWindow;
- (void)shownViewChanged:(NSNotification*)notification;
@end

@implementation AUWrapHostWindowFollower
- (instancetype)initWithWindow:(NSWindow*)followingWindow {
    if ((self = [super init]) != nil)
        window = followingWindow;
    return self;
}
- (void)shownViewChanged:(NSNotification*)notification {
    const NSSize size = [[notification object] frame].size;
    if (!NSEqualSizes(size, [[window contentView] frame].size))
        [window setContentSize:size];
}
@end

namespace {

/// Ends -[NSApplication run]: the stop takes effect once the event being handled is done, so
/// an event is posted for it to handle.
void stopApplication(CFRunLoopTimerRef, void*) {
    [NSApp stop:nil];
    NSEvent* wake = [NSEvent otherEventWithType:NSApplicationDefined
                                       location:NSZeroPoint
                                  modifierFlags:0
                                      timestamp:0
                                   windowNumber:0
                                        context:nil
                                        subtype:0
                                          data1:0
                                          data2:0];
    [NSApp postEvent:wake atStart:NO];
}

// Settings given as if on the command line, where GNUstep's back end reads its own.
void setArgumentDefault(NSString* key, NSString* value) {
    NSUserDefaults* defaults = [NSUserDefaults standardUserDefaults];
    NSMutableDictionary* arguments =
        [[[defaults volatileDomainForName:NSArgumentDomain] mutableCopy] autorelease];
    if (arguments == nil)
        arguments = [NSMutableDictionary dictionary];
    [arguments setObject:value forKey:key];
    [defaults removeVolatileDomainForName:NSArgumentDomain];
    [defaults setVolatileDomain:arguments forName:NSArgumentDomain];
}

} // namespace

ViewWindow::~ViewWindow() {
    close();
}

void ViewWindow::open(const std::string& title, bool decorated) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    // Where nobody looks there is no window manager: the back end draws the frame itself
    // rather than asking one that is not there for each window style's frame sizes.
    if (!decorated)
        setArgumentDefault(@"GSX11HandlesWindowDecorations", @"NO");
    // Starts the back end and connects to the display; raises when it cannot.
    [NSApplication sharedApplication];

    window = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 1, 1)
                                         styleMask:NSTitledWindowMask | NSClosableWindowMask
                                           backing:NSBackingStoreBuffered
                                             defer:NO];
    [window setReleasedWhenClosed:NO];
    [window setTitle:[NSString stringWithUTF8String:title.c_str()]];
    [pool drain];
}

void ViewWindow::show(NSView* contentView, NSView* shownView) {
    if (window == nullptr || content != nullptr)
        return;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    // The window follows the shown view's size; were the views autoresized with it, each
    // change would come back as a refit the editor never asked for.
    [contentView setAutoresizesSubviews:NO];
    [window setContentView:contentView];
    content = [contentView retain];
    shown = [shownView retain];
    [window setContentSize:[shownView frame].size];
    // The host is no active application; its window goes up all the same.
    [window orderFrontRegardless];
    [window display];
    follower = [[AUWrapHostWindowFollower alloc] initWithWindow:window];
    [shownView setPostsFrameChangedNotifications:YES];
    [[NSNotificationCenter defaultCenter] addObserver:follower
                                             selector:@selector(shownViewChanged:)
                                                 name:NSViewFrameDidChangeNotification
                                               object:shownView];
    [pool drain];
}

void ViewWindow::runFor(CFTimeInterval seconds) {
    CFRunLoopTimerRef end =
        CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0,
                             stopApplication, nullptr);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), end, kCFRunLoopCommonModes);
    [NSApp run];
    CFRunLoopTimerInvalidate(end);
    CFRelease(end);
}

bool ViewWindow::capturePng(std::vector<uint8_t>& png, std::string& error) {
    if (shown == nullptr) {
        error = "there is no window to capture";
        return false;
    }
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [window displayIfNeeded];
    const NSRect bounds = [shown bounds];
    NSBitmapImageRep* bitmap = [shown bitmapImageRepForCachingDisplayInRect:bounds];
    [shown cacheDisplayInRect:bounds toBitmapImageRep:bitmap];
    NSData* data = [bitmap representationUsingType:NSPNGFileType properties:@{}];
    if (data != nil) {
        const uint8_t* bytes = static_cast<const uint8_t*>([data bytes]);
        png.assign(bytes, bytes + [data length]);
    }
    [pool drain];
    if (png.empty()) {
        error = "the window's content could not be drawn into a PNG";
        return false;
    }
    return true;
}

void ViewWindow::close() {
    if (follower != nullptr) {
        [[NSNotificationCenter defaultCenter] removeObserver:follower];
        [follower release];
        follower = nullptr;
    }
    if (window == nullptr)
        return;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    // The host takes its views out of the content view next; the window lets it go first.
    [window setContentView:[[[NSView alloc] initWithFrame:NSZeroRect] autorelease]];
    [window close];
    [window release];
    window = nullptr;
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate distantPast]];
    [content release];
    content = nullptr;
    [shown release];
    shown = nullptr;
    [pool drain];
}
