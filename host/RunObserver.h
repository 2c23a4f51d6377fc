// What the host sees while the views are up: every frame change of a view, as Cocoa code
// sees it (NSViewFrameDidChangeNotification), and the editor's events when the
// component hands out its monitor.
#pragma once

#include "FrameObserver.h"
#include "Timeline.h"

#include <AUWrap/EditorMonitor.h>

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include <memory>
#include <unordered_set>
#include <vector>

class RunObserver {
public:
    /// Every event goes to `timeline` when there is one; without, refits are only counted.
    /// Time is taken from the run loop's clock, manual or real.
    explicit RunObserver(TimelineSink* timeline);
    ~RunObserver();
    RunObserver(const RunObserver&) = delete;
    RunObserver& operator=(const RunObserver&) = delete;

    /// Watches every view's frame, and the editor through `monitor` when there is one.
    void start(AUWrapEditorMonitor* monitor);
    /// Stops before the monitor's instance goes away.
    void stop();
    /// From here on only these views' frame changes count: a window's own views (its
    /// frame, its buttons, its content view) change frames too.
    void watchOnly(const std::vector<const void*>& views);

    /// Frame changes of views.
    uint64_t refits() const { return refitCount; }

private:
    void frameChanged(const void* view, const Box& frame);
    static void editorEvent(void* context, AUWrapEditorEvent event,
                            const AUWrapEditorMonitor* monitor);
    void record(TimelineEventKind kind, const void* view, const Box& rect);

    TimelineSink* sink;
    CFAbsoluteTime origin;
    uint64_t refitCount = 0;
    /// Empty until watchOnly: every view counts.
    std::unordered_set<const void*> watchedViews;
    /// Null while not watching.
    std::unique_ptr<FrameObserver> frames;
    AUWrapEditorMonitor* watched = nullptr;
};
