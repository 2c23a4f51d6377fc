#import "ViewWindow.h"

#import <AppKit/AppKit.h>

namespace {

// Often enough for a person to see every idle's change (the idle pump runs at 65 ms).
constexpr CFTimeInterval kPumpInterval = 1.0 / 30.0;

// Settings given as if on the command line, where GNUstep's back end reads its own.
void setArgumentDefault(NSString *key, NSString *value) {
    NSUserDefaults *defaults = [NSUserDefaults standardUserDefaults];
    NSMutableDictionary *arguments =
        [[[defaults volatileDomainForName:NSArgumentDomain] mutableCopy] autorelease];
    if (arguments == nil)
        arguments = [NSMutableDictionary dictionary];
    [arguments setObject:value forKey:key];
    [defaults removeVolatileDomainForName:NSArgumentDomain];
    [defaults setVolatileDomain:arguments forName:NSArgumentDomain];
}

} // namespace

ViewWindow::~ViewWindow() { close(); }

void ViewWindow::open(const std::string &title, bool decorated) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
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

void ViewWindow::show(NSView *contentView, NSView *shownView) {
    if (window == nullptr || content != nullptr)
        return;
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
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

    CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
    pumpTimer =
        CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + kPumpInterval,
                             kPumpInterval, 0, 0, &ViewWindow::pump, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), pumpTimer, kCFRunLoopCommonModes);
    [pool drain];
}

void ViewWindow::pump(CFRunLoopTimerRef, void *info) { static_cast<ViewWindow *>(info)->refresh(); }

void ViewWindow::refresh() {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    const NSSize size = [shown frame].size;
    if (!NSEqualSizes(size, [content frame].size))
        [window setContentSize:size];
    // X events, and the display work views queued with -setNeedsDisplay:.
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate distantPast]];
    [window displayIfNeeded];
    [pool drain];
}

bool ViewWindow::capturePng(std::vector<uint8_t> &png, std::string &error) {
    if (shown == nullptr) {
        error = "there is no window to capture";
        return false;
    }
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    refresh();
    const NSRect bounds = [shown bounds];
    NSBitmapImageRep *bitmap = [shown bitmapImageRepForCachingDisplayInRect:bounds];
    [shown cacheDisplayInRect:bounds toBitmapImageRep:bitmap];
    NSData *data = [bitmap representationUsingType:NSPNGFileType properties:@{}];
    if (data != nil) {
        const uint8_t *bytes = static_cast<const uint8_t *>([data bytes]);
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
    if (pumpTimer != nullptr) {
        CFRunLoopTimerInvalidate(pumpTimer);
        CFRelease(pumpTimer);
        pumpTimer = nullptr;
    }
    if (window == nullptr)
        return;
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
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
