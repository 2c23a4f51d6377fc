#include "RunObserver.h"

#include <AUWrapPlatform/ViewObserver.h>

namespace {

NSRect rectOf(const DemoEffectRect& rect) {
    return NSMakeRect(rect.x, rect.y, rect.width, rect.height);
}

} // namespace

RunObserver::RunObserver(bool recordTimeline)
    : recording(recordTimeline), origin(CFAbsoluteTimeGetCurrent()) {}

RunObserver::~RunObserver() {
    stop();
}

void RunObserver::start(DemoEffectMonitor* monitor) {
    AUWrapSetFrameObserver(&RunObserver::frameChanged, this);
    watched = monitor;
    if (watched != nullptr) {
        watched->eventContext = this;
        watched->eventCallback = &RunObserver::editorEvent;
    }
}

void RunObserver::stop() {
    AUWrapSetFrameObserver(nullptr, nullptr);
    if (watched != nullptr) {
        watched->eventCallback = nullptr;
        watched->eventContext = nullptr;
        watched = nullptr;
    }
}

void RunObserver::frameChanged(void* context, void* view, NSRect, NSRect newFrame) {
    RunObserver* const observer = static_cast<RunObserver*>(context);
    ++observer->refitCount;
    observer->record(TimelineEventKind::refit, view, newFrame);
}

void RunObserver::editorEvent(void* context, DemoEffectEvent event,
                              const DemoEffectMonitor* monitor) {
    RunObserver* const observer = static_cast<RunObserver*>(context);
    switch (event) {
    case DemoEffectEvent::open:
        observer->record(TimelineEventKind::open, monitor->lastOpenParent, NSZeroRect);
        break;
    case DemoEffectEvent::close:
        observer->record(TimelineEventKind::close, nullptr, NSZeroRect);
        break;
    case DemoEffectEvent::idle:
        observer->record(TimelineEventKind::idle, nullptr, NSZeroRect);
        break;
    case DemoEffectEvent::rectChange:
        observer->record(TimelineEventKind::rectChange, nullptr, rectOf(monitor->editorRect));
        break;
    case DemoEffectEvent::tick:
        observer->record(TimelineEventKind::tick, nullptr, NSZeroRect);
        break;
    }
}

void RunObserver::record(TimelineEventKind kind, const void* view, NSRect rect) {
    if (recording)
        events.push_back({kind, CFAbsoluteTimeGetCurrent() - origin, view, rect});
}
