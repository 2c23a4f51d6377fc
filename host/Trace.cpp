#include "Trace.h"

#include "JsonNumber.h"

#include <unordered_map>

namespace {

constexpr int kProcess = 1;
constexpr int kEditorTrack = 1;
constexpr int kSharedTimerTrack = 2;
// Frames of views the host did not make (none are expected) still show, on a track of
// their own.
constexpr int kOtherViewsTrack = 3;
constexpr int kFirstViewTrack = 10;

nlohmann::ordered_json trackName(int track, const std::string& name) {
    return {{"name", "thread_name"}, {"ph", "M"}, {"pid", kProcess},
            {"tid", track},          {"ts", 0},   {"args", {{"name", name}}}};
}

nlohmann::ordered_json rectJson(const Box& rect) {
    return {jsonNumber(rect[0]), jsonNumber(rect[1]), jsonNumber(rect[2]), jsonNumber(rect[3])};
}

class TraceBuilder {
public:
    explicit TraceBuilder(const std::vector<const void*>& views) {
        for (size_t index = 0; index < views.size(); ++index)
            viewIndex.emplace(views[index], static_cast<int>(index));
        events.push_back({{"name", "process_name"},
                          {"ph", "M"},
                          {"pid", kProcess},
                          {"ts", 0},
                          {"args", {{"name", "auwrap-host"}}}});
        events.push_back(trackName(kEditorTrack, "editor"));
        events.push_back(trackName(kSharedTimerTrack, "shared timer"));
        events.push_back(trackName(kOtherViewsTrack, "other views"));
        for (size_t index = 0; index < views.size(); ++index)
            events.push_back(trackName(kFirstViewTrack + static_cast<int>(index),
                                       "view " + std::to_string(index)));
    }

    void add(const TimelineEvent& event) {
        switch (event.kind) {
        case TimelineEventKind::open:
            events.push_back(
                instant("open", kEditorTrack, event, {{"view", viewJson(event.view)}}));
            break;
        case TimelineEventKind::close:
            events.push_back(
                instant("close", kEditorTrack, event, nlohmann::ordered_json::object()));
            break;
        case TimelineEventKind::idle:
            events.push_back(
                instant("idle", kEditorTrack, event, nlohmann::ordered_json::object()));
            break;
        case TimelineEventKind::rectChange:
            events.push_back(
                instant("rect change", kEditorTrack, event, {{"rect", rectJson(event.rect)}}));
            events.push_back(
                {{"name", "editor size"},
                 {"ph", "C"},
                 {"pid", kProcess},
                 {"tid", kEditorTrack},
                 {"ts", microseconds(event)},
                 {"args",
                  {{"width", jsonNumber(event.rect[2])}, {"height", jsonNumber(event.rect[3])}}}});
            break;
        case TimelineEventKind::tick:
            events.push_back(
                instant("tick", kSharedTimerTrack, event, nlohmann::ordered_json::object()));
            break;
        case TimelineEventKind::refit: {
            const auto found = viewIndex.find(event.view);
            const int track =
                found == viewIndex.end() ? kOtherViewsTrack : kFirstViewTrack + found->second;
            events.push_back(
                instant("refit", track, event,
                        {{"view", viewJson(event.view)}, {"frame", rectJson(event.rect)}}));
            break;
        }
        }
    }

    nlohmann::ordered_json finish() {
        return {{"traceEvents", std::move(events)}, {"displayTimeUnit", "ms"}};
    }

private:
    static double microseconds(const TimelineEvent& event) { return event.seconds * 1.0e6; }

    nlohmann::ordered_json instant(const char* name, int track, const TimelineEvent& event,
                                   nlohmann::ordered_json args) const {
        return {{"name", name},
                {"cat", "auwrap"},
                {"ph", "i"},
                {"s", "t"},
                {"pid", kProcess},
                {"tid", track},
                {"ts", microseconds(event)},
                {"args", std::move(args)}};
    }

    nlohmann::ordered_json viewJson(const void* view) const {
        const auto found = viewIndex.find(view);
        if (found == viewIndex.end())
            return nullptr;
        return found->second;
    }

    std::unordered_map<const void*, int> viewIndex;
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
};

} // namespace

nlohmann::ordered_json traceJson(const std::vector<TimelineEvent>& events,
                                 const std::vector<const void*>& views) {
    TraceBuilder builder(views);
    for (const TimelineEvent& event : events)
        builder.add(event);
    return builder.finish();
}
