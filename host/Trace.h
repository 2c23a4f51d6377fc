// The run's timeline in the Chrome trace-event format, which Perfetto and chrome://tracing
// load: one track for the editor, one for the shared timer, one per view. Written to the
// file as the run goes, through a buffer, so that a trace of any length needs no more
// memory than a short one.
#pragma once

#include "Timeline.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class TraceWriter : public TimelineSink {
public:
    TraceWriter() = default;
    ~TraceWriter() override;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    /// Creates the file and writes its beginning through to it, so that a file that cannot
    /// be written is known before anything runs. On failure `error` says why.
    bool open(const std::string& path, std::string& error);
    /// The host's views in the order they were made, each with a track of its own. Events
    /// that came before (while the views were being made) are written now.
    void nameViews(const std::vector<const void*>& views);
    void record(const TimelineEvent& event) override;
    /// Ends the file. False, with the reason in `error`, when anything could not be written.
    bool finish(std::string& error);

private:
    void write(const std::string& text);
    /// An event's name, and the track it shows on.
    struct Place {
        const char* name;
        int track;
    };
    Place placeOf(const TimelineEvent& event) const;
    void appendArguments(const TimelineEvent& event);
    void writeEvent(const TimelineEvent& event);
    int trackOf(const void* view) const;

    std::FILE* file = nullptr;
    std::string path;
    bool viewsNamed = false;
    std::vector<TimelineEvent> beforeViews;
    std::unordered_map<const void*, int> viewIndex;
    std::string line;
};
