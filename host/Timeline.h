// The run as a timeline: what the editor and the views did, and when.
#pragma once

#include "Report.h"

#include <CoreFoundation/CoreFoundation.h>

enum class TimelineEventKind { open, close, idle, rectChange, tick, refit };

struct TimelineEvent {
    TimelineEventKind kind;
    /// Since the observer was made.
    CFTimeInterval seconds;
    /// open: the parent the editor was opened in; refit: the view. Otherwise null.
    const void* view;
    /// rectChange: the editor's new rectangle; refit: the view's new frame.
    Box rect;
};

/// Where the observer's events go, as they happen.
class TimelineSink {
public:
    virtual ~TimelineSink() = default;
    virtual void record(const TimelineEvent& event) = 0;
};
