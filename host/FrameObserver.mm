#import "FrameObserver.h"

#import <Cocoa/Cocoa.h>

#include <utility>

// Hands the notification centre's frame notifications on to the observer.
@interface AUWrapHostFrameWatcher : NSObject {
    const FrameObserver* observer;
}
- (id)initWithObserver:(const FrameObserver*)frameObserver;
- (void)frameDidChange:(NSNotification*)notification;
@end

@implementation AUWrapHostFrameWatcher

- (id)initWithObserver:(const FrameObserver*)frameObserver {
    if ((self = [super init]))
        observer = frameObserver;
    return self;
}

- (void)frameDidChange:(NSNotification*)notification {
    NSView* view = [notification object];
    const NSRect frame = [view frame];
    observer->frameChanged(view,
                           {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height});
}

@end

FrameObserver::FrameObserver(const void* view, Handler onChange)
    : handler(std::move(onChange)),
      notificationObserver([[AUWrapHostFrameWatcher alloc] initWithObserver:this]) {
    [[NSNotificationCenter defaultCenter] addObserver:static_cast<id>(notificationObserver)
                                             selector:@selector(frameDidChange:)
                                                 name:NSViewFrameDidChangeNotification
                                               object:static_cast<id>(const_cast<void*>(view))];
}

FrameObserver::~FrameObserver() {
    AUWrapHostFrameWatcher* watcher = static_cast<AUWrapHostFrameWatcher*>(notificationObserver);
    [[NSNotificationCenter defaultCenter] removeObserver:watcher];
    [watcher release];
}
