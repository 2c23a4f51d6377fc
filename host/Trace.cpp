/*
 * Writes the run as Chrome trace-event JSON while events arrive. open writes the header and the
 * metadata that names the fixed tracks. nameViews adds one track per view and writes the events
 * held until then. record writes an event or holds it. finish closes the event array and the file,
 * and the destructor calls finish if the file is still open. Each event is an instant event on its
 * track; a rect change also adds a counter event.
 */
#include "Trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The editor, shared timer and other views tracks are fixed; view i gets track 10 + i.
constexpr int kEditorTrack = 1;
constexpr int kSharedTimerTrack = 2;
// Frames of views the host did not make (none are expected) still show, on a track of
// their own.
constexpr int kOtherViewsTrack = 3;
constexpr int kFirstViewTrack = 10;
// Big enough that the kernel sees a few writes a second even in the busiest run.
constexpr size_t kBufferBytes = 1 << 20;

// Whole numbers print as integers (a frame of 440 reads "440"), others in the shortest form
// that reads back as the same double.
void appendNumber(std::string& out, double value) {
    char digits[32];
    // Below 9e15 the value fits int64 and lies under 2^53, where doubles are exact. Example: 440.0
    // gives "440", while 0.1 gives the shortest form that reads back as the same double, "0.1".
    const bool whole =
        std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15;
    const std::to_chars_result written =
        whole ? std::to_chars(digits, digits + sizeof(digits), static_cast<int64_t>(value))
              : std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, written.ptr);
}

void appendBox(std::string& out, const Box& box) {
    out += '[';
    for (size_t index = 0; index < box.size(); ++index) {
        if (index > 0)
            out += ',';
        appendNumber(out, box[index]);
    }
    out += ']';
}

std::string trackName(int track, const std::string& name) {
    // A "thread_name" metadata event that gives the track id its label in the viewer.
    return R"({"name":"thread_name","ph":"M","pid":1,"tid":)" + std::to_string(track) +
           R"(,"ts":0,"args":{"name":")" + name + R"("}})";
}

// The editor's size as a counter track beside its events.
void appendEditorSize(std::string& out, double microseconds, const Box& rect) {
    // A counter event ("ph":"C") at the same timestamp, with the width and height as its series.
    out += R"(,
{"name":"editor size","ph":"C","pid":1,"tid":)";
    out += std::to_string(kEditorTrack);
    out += ",\"ts\":";
    appendNumber(out, microseconds);
    out += ",\"args\":{\"width\":";
    appendNumber(out, rect[2]);
    out += ",\"height\":";
    appendNumber(out, rect[3]);
    out += "}}";
}

} // namespace

// A run that ends early still leaves a whole trace of what happened up to then.
TraceWriter::~TraceWriter() {
    // A non-null file means open succeeded and finish has not run yet.
    if (file != nullptr) {
        std::string ignored;
        finish(ignored);
    }
}

bool TraceWriter::open(const std::string& tracePath, std::string& error) {
    path = tracePath;
    file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot write the trace to " + path + ": " + std::strerror(errno);
        return false;
    }
    // setvbuf has to come before the first write to the stream.
    std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
    write(R"({"traceEvents":[{"name":"process_name","ph":"M","pid":1,"ts":0,)"
          R"("args":{"name":"auwrap-host"}})");
    write(",\n" + trackName(kEditorTrack, "editor"));
    write(",\n" + trackName(kSharedTimerTrack, "shared timer"));
    write(",\n" + trackName(kOtherViewsTrack, "other views"));
    // Flushing here makes a file that cannot be written fail in open, not later.
    if (std::fflush(file) != 0 || std::ferror(file)) {
        error = "cannot write the trace to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void TraceWriter::nameViews(const std::vector<const void*>& views) {
    for (size_t index = 0; index < views.size(); ++index) {
        // emplace keeps the first index if the same view is given twice.
        viewIndex.emplace(views[index], static_cast<int>(index));
        write(",\n" + trackName(kFirstViewTrack + static_cast<int>(index),
                                "view " + std::to_string(index)));
    }
    viewsNamed = true;
    for (const TimelineEvent& event : beforeViews)
        writeEvent(event);
    beforeViews.clear();
    // Frees the held events' memory; from here on every event is written at once.
    beforeViews.shrink_to_fit();
}

void TraceWriter::record(const TimelineEvent& event) {
    if (viewsNamed)
        writeEvent(event);
    else
        beforeViews.push_back(event);
}

bool TraceWriter::finish(std::string& error) {
    // A run that never named its views still writes the events it held.
    if (!viewsNamed)
        nameViews({});
    write("\n],\"displayTimeUnit\":\"ms\"}\n");
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // errno is saved because fclose may change it.
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (flushed && closed)
        return true;
    // The reported errno is flush's when the flush failed, and fclose's otherwise.
    error =
        "cannot write the trace to " + path + ": " + std::strerror(flushed ? errno : flushError);
    return false;
}

void TraceWriter::write(const std::string& text) {
    // Results are not checked here: the stream's error flag stays set, and finish reads it with
    // ferror.
    std::fwrite(text.data(), 1, text.size(), file);
}

int TraceWriter::trackOf(const void* view) const {
    const auto found = viewIndex.find(view);
    return found == viewIndex.end() ? -1 : found->second;
}

TraceWriter::Place TraceWriter::placeOf(const TimelineEvent& event) const {
    switch (event.kind) {
    case TimelineEventKind::open:
        return {"open", kEditorTrack};
    case TimelineEventKind::close:
        return {"close", kEditorTrack};
    case TimelineEventKind::idle:
        return {"idle", kEditorTrack};
    case TimelineEventKind::rectChange:
        return {"rect change", kEditorTrack};
    case TimelineEventKind::tick:
        return {"tick", kSharedTimerTrack};
    case TimelineEventKind::refit: {
        const int index = trackOf(event.view);
        // A view that is not one the host named goes on the other views track.
        return {"refit", index < 0 ? kOtherViewsTrack : kFirstViewTrack + index};
    }
    }
    // Reached only for a kind outside the enumerators listed.
    return {"", kEditorTrack};
}

void TraceWriter::appendArguments(const TimelineEvent& event) {
    const auto appendView = [&] {
        // A view that is not named shows as null.
        const int index = trackOf(event.view);
        line += "\"view\":";
        line += index < 0 ? std::string("null") : std::to_string(index);
    };
    // close, idle and tick get an empty args object.
    line += ",\"args\":{";
    if (event.kind == TimelineEventKind::open) {
        appendView();
    } else if (event.kind == TimelineEventKind::rectChange) {
        line += "\"rect\":";
        appendBox(line, event.rect);
    } else if (event.kind == TimelineEventKind::refit) {
        appendView();
        line += ",\"frame\":";
        appendBox(line, event.rect);
    }
    line += "}}";
}

void TraceWriter::writeEvent(const TimelineEvent& event) {
    const Place place = placeOf(event);
    // The trace's timestamps are in microseconds, e.g. 0.25 s gives 250000.
    const double microseconds = event.seconds * 1.0e6;

    // `line` is a member, so its storage is reused from one event to the next. Each event starts
    // with the comma that separates it from the one before.
    line.assign(",\n{\"name\":\"");
    line += place.name;
    line += R"(","cat":"auwrap","ph":"i","s":"t","pid":1,"tid":)";
    line += std::to_string(place.track);
    line += ",\"ts\":";
    appendNumber(line, microseconds);
    appendArguments(event);
    if (event.kind == TimelineEventKind::rectChange)
        appendEditorSize(line, microseconds, event.rect);
    write(line);
}
