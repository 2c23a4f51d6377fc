// Window events that AppKit's display server holds are never slept on. A call to the window
// system made in one of our timers' callouts may read events off the server's connection
// into its client library's queue, where no descriptor reports them: the next pass of the
// Foundation loop must not wait for a later timer before they are taken in and handed out.
//
// A display server of the test's own stands in for the window system: its "connection" is
// a count of events read but not yet taken in, which it turns into application events when
// asked to take in its input, as a real server does.
#import <AppKit/AppKit.h>
#import <GNUstepGUI/GSDisplayServer.h>

#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

@interface ClientQueueServer : GSDisplayServer {
@public
    int readButNotTakenIn;
}
@end

@implementation ClientQueueServer
- (void)receivedEvent:(void*)data
                 type:(RunLoopEventType)type
                extra:(void*)extra
              forMode:(NSString*)mode {
    for (; readButNotTakenIn > 0; --readButNotTakenIn)
        [self postEvent:[NSEvent otherEventWithType:NSApplicationDefined
                                           location:NSZeroPoint
                                      modifierFlags:0
                                          timestamp:0
                                       windowNumber:0
                                            context:nil
                                            subtype:0
                                              data1:0
                                              data2:0]
                atStart:NO];
}
@end

namespace {

struct Fired {
    int count = 0;
    ClientQueueServer* server = nil;
};

void fire(CFRunLoopTimerRef, void* info) {
    auto* fired = static_cast<Fired*>(info);
    ++fired->count;
    // The callout draws, and the window system's reply comes with an event behind it.
    if (fired->server != nil)
        ++fired->server->readButNotTakenIn;
}

CFRunLoopTimerRef addTimer(double after, Fired* fired) {
    CFRunLoopTimerContext context{0, fired, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
        kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + after, 0, 0, 0, &fire, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    return timer;
}

TEST(DisplayServerEventsTest, AnEventReadInACalloutEndsTheNextWait) {
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    ClientQueueServer* server = [[ClientQueueServer alloc] initWithAttributes:nil];
    [GSDisplayServer setCurrentServer:server];
    NSRunLoop* loop = [NSRunLoop currentRunLoop];

    Fired drawing{0, server};
    Fired later;
    CFRunLoopTimerRef draws = addTimer(0.01, &drawing);
    CFRunLoopTimerRef far = addTimer(0.5, &later);

    // As AppKit's event loop does: a pass, then a look at the server's queue, until an event.
    NSEvent* event = nil;
    for (int pass = 0; pass < 3 && event == nil; ++pass) {
        [loop runMode:NSDefaultRunLoopMode beforeDate:[NSDate dateWithTimeIntervalSinceNow:1]];
        event = [server getEventMatchingMask:NSAnyEventMask
                                  beforeDate:[NSDate distantPast]
                                      inMode:NSDefaultRunLoopMode
                                     dequeue:YES];
    }
    EXPECT_NE(event, nil);
    EXPECT_EQ(drawing.count, 1);
    EXPECT_EQ(later.count, 0) << "the event waited for the next timer";

    CFRunLoopTimerInvalidate(draws);
    CFRunLoopTimerInvalidate(far);
    CFRelease(draws);
    CFRelease(far);
    [GSDisplayServer setCurrentServer:nil];
    [server release];
    [pool drain];
}

} // namespace
