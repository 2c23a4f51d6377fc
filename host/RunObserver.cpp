/*
 * Gathers what happens during a run: a count of view frame changes and, when there is a sink,
 * timeline events stamped with seconds since construction. start attaches a FrameObserver for all
 * views and puts a static callback on the editor monitor, with this object as its context. stop
 * undoes both, and the destructor calls stop, so neither source calls into an observer that is
 * gone.
 */
#include "RunObserver.h"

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
    // A null view means every view. Resetting `frames` in stop ends the notifications that reach
    // this lambda's `this`.
    frames = std::make_unique<FrameObserver>(
        nullptr, [this](const void* view, const Box& frame) { frameChanged(view, frame); });
    watched = monitor;
    if (watched != nullptr) {
        // The context is set before the callback and, in stop, cleared after it, so whenever a
        // callback is set, its context is too.
        watched->eventContext = this;
        watched->eventCallback = &RunObserver::editorEvent;
    }
}

void RunObserver::stop() {
    frames.reset();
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
    // An empty set, before watchOnly, lets every view count.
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
        // open carries the parent the editor was opened in.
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

// Events are dropped without a sink; refits were already counted by the caller.
void RunObserver::record(TimelineEventKind kind, const void* view, const Box& rect) {
    if (sink != nullptr)
        sink->record({kind, CFAbsoluteTimeGetCurrent() - origin, view, rect});
}
