#import "FrameWatch.h"

// Hands the notification centre's frame notifications on to the watch.
@interface AUWrapCheckFrameObserver : NSObject {
    FrameWatch* watch;
}
- (id)initWithWatch:(FrameWatch*)frameWatch;
- (void)frameDidChange:(NSNotification*)notification;
@end

@implementation AUWrapCheckFrameObserver

- (id)initWithWatch:(FrameWatch*)frameWatch {
    if ((self = [super init]))
        watch = frameWatch;
    return self;
}

- (void)frameDidChange:(NSNotification*)notification {
    watch->frameChanged();
}

@end

FrameWatch::FrameWatch(NSView* view)
    : observer([[AUWrapCheckFrameObserver alloc] initWithWatch:this]) {
    [[NSNotificationCenter defaultCenter] addObserver:observer
                                             selector:@selector(frameDidChange:)
                                                 name:NSViewFrameDidChangeNotification
                                               object:view];
}

FrameWatch::~FrameWatch() {
    [[NSNotificationCenter defaultCenter] removeObserver:observer];
    [observer release];
}
