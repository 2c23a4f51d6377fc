#import "RecordingView.h"

namespace {
int liveRecordingViews = 0;
}

@implementation RecordingView

// The log exists before NSView's initialiser runs, in case it sends the view messages;
// what it sends is not the refit's and is forgotten.
- (id)initWithFrame:(NSRect)frame {
    messages = new std::vector<std::string>;
    ++liveRecordingViews;
    if ((self = [super initWithFrame:frame]))
        messages->clear();
    return self;
}

- (void)dealloc {
    --liveRecordingViews;
    delete messages;
    [super dealloc];
}

+ (int)liveCount {
    return liveRecordingViews;
}

- (NSRect)frame {
    messages->push_back("frame");
    return [super frame];
}

- (void)setFrame:(NSRect)frame {
    messages->push_back("setFrame:");
    maskDuringSetFrame = [super autoresizingMask];
    [super setFrame:frame];
}

- (NSUInteger)autoresizingMask {
    messages->push_back("autoresizingMask");
    return [super autoresizingMask];
}

- (void)setAutoresizingMask:(NSUInteger)mask {
    messages->push_back("setAutoresizingMask:");
    [super setAutoresizingMask:mask];
}

- (AUCocoaViewTimer*)idleTarget {
    return timero;
}

- (VSTGUI::CVSTGUITimer*)idleTimer {
    return timer;
}

@end
