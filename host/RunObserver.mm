#include "RunObserver.h"

#import <Cocoa/Cocoa.h>

// Hands the notification centre's frame notifications on to the observer.
@interface AUWrapHostFrameWatcher : NSObject {
    RunObserver* observer;
}
- (id)initWithObserver:(RunObserver*)runObserver;
- (void)frameDidChange:(NSNotification*)notification;
@end

@implementation AUWrapHostFrameWatcher

- (id)initWithObserver:(RunObserver*)runObserver {
    if ((self = [super init]))
        observer = runObserver;
    return self;
}

- (void)frameDidChange:(NSNotification*)notification {
    NSView* view = [notification object];
    const NSRect frame = [view frame];
    observer->frameChanged(view,
                           {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height});
}

@end

namespace {

Box boxOf(const AUWrapEditorRect& rect) {
    return {static_cast<double>(rect.x), static_cast<double>(rect.y),
            static_cast<double>(rect.width), static_cast<double>(rect.height)};
}

} // namespace

RunObserver::RunObserver(TimelineSink* timeline)
    : sink(timeline), origin(CFAbsoluteTimeGetCurrent()) {}

RunObserver::~RunObserver() {
    stop();
}

void RunObserver::start(AUWrapEditorMonitor* monitor) {
    AUWrapHostFrameWatcher* watcher = [[AUWrapHostFrameWatcher alloc] initWithObserver:this];
    [[NSNotificationCenter defaultCenter] addObserver:watcher
                                             selector:@selector(frameDidChange:)
                                                 name:NSViewFrameDidChangeNotification
                                               object:nil];
    frameWatcher = watcher;
    watched = monitor;
    if (watched != nullptr) {
        watched->eventContext = this;
        watched->eventCallback = &RunObserver::editorEvent;
    }
}

void RunObserver::stop() {
    if (frameWatcher != nullptr) {
        AUWrapHostFrameWatcher* watcher = static_cast<AUWrapHostFrameWatcher*>(frameWatcher);
        [[NSNotificationCenter defaultCenter] removeObserver:watcher];
        [watcher release];
        frameWatcher = nullptr;
    }
    if (watched != nullptr) {
        watched->eventCallback = nullptr;
        watched->eventContext = nullptr;
        watched = nullptr;
    }
}

void RunObserver::watchOnly(const std::vector<const void*>& views) {
    watchedViews.insert(views.begin(), views.end());
}

void RunObserver::frameChanged(const void* view, const Box& frame) {
    if (!watchedViews.empty() && watchedViews.count(view) == 0)
        return;
    ++refitCount;
    record(TimelineEventKind::refit, view, frame);
}

void RunObserver::editorEvent(void* context, AUWrapEditorEvent event,
                              const AUWrapEditorMonitor* monitor) {
    RunObserver* const observer = static_cast<RunObserver*>(context);
    switch (event) {
    case AUWrapEditorEvent::open:
        observer->record(TimelineEventKind::open, monitor->lastOpenParent, {});
        break;
    case AUWrapEditorEvent::close:
        observer->record(TimelineEventKind::close, nullptr, {});
        break;
    case AUWrapEditorEvent::idle:
        observer->record(TimelineEventKind::idle, nullptr, {});
        break;
    case AUWrapEditorEvent::rectChange:
        observer->record(TimelineEventKind::rectChange, nullptr, boxOf(monitor->editorRect));
        break;
    case AUWrapEditorEvent::tick:
        observer->record(TimelineEventKind::tick, nullptr, {});
        break;
    }
}

void RunObserver::record(TimelineEventKind kind, const void* view, const Box& rect) {
    if (sink != nullptr)
        sink->record({kind, CFAbsoluteTimeGetCurrent() - origin, view, rect});
}
