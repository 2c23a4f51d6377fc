// What the host sees while the views are up: every frame change of a view, and the demo
// editor's own events when the component hands out its monitor.
#pragma once

#include "DemoEffectMonitor.h"

#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/NSGeometry.h>

#include <stdint.h>
#include <vector>

enum class TimelineEventKind { open, close, idle, rectChange, tick, refit };

struct TimelineEvent {
    TimelineEventKind kind;
    /// Since the observer was made.
    CFTimeInterval seconds;
    /// open: the parent the editor was opened in; refit: the view. Otherwise null.
    const void *view;
    /// rectChange: the editor's new rectangle; refit: the view's new frame.
    NSRect rect;
};

class RunObserver {
  public:
    /// With `recordTimeline` every event is kept for the trace; without, refits are only
    /// counted. Time is taken from the run loop's clock, manual or real.
    explicit RunObserver(bool recordTimeline);
    ~RunObserver();
    RunObserver(const RunObserver &) = delete;
    RunObserver &operator=(const RunObserver &) = delete;

    /// Watches every view's frame, and the editor through `monitor` when there is one.
    void start(DemoEffectMonitor *monitor);
    /// Stops before the monitor's instance goes away.
    void stop();

    /// -setFrame: calls that changed a view's frame.
    uint64_t refits() const { return refitCount; }
    const std::vector<TimelineEvent> &timeline() const { return events; }

  private:
    static void frameChanged(void *context, void *view, NSRect oldFrame, NSRect newFrame);
    static void editorEvent(void *context, DemoEffectEvent event, const DemoEffectMonitor *monitor);
    void record(TimelineEventKind kind, const void *view, NSRect rect);

    bool recording;
    CFAbsoluteTime origin;
    uint64_t refitCount = 0;
    DemoEffectMonitor *watched = nullptr;
    std::vector<TimelineEvent> events;
};
