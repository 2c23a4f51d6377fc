/*
 * Turns a RunReport into JSON, into that JSON laid out one item per line, or into aligned text
 * lines. Numbers pass through jsonNumber, so whole values print without a fraction. Editor
 * counters appear only when the report carries them: otherwise they are null in JSON, and
 * "unknown" with a note in text.
 */
#include "Report.h"

#include "JsonNumber.h"

#include <AUWrap/EditorMonitor.h>

#include <cstdio>
#include <sstream>

namespace {

nlohmann::ordered_json boxJson(const Box& box) {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (double value : box)
        values.push_back(jsonNumber(value));
    return values;
}

// Example: 2.0 gives "2", and 2.5 gives "2.5".
std::string number(double value) {
    return jsonNumber(value).dump();
}

std::string boxText(const Box& box) {
    std::string text = "[";
    for (size_t index = 0; index < box.size(); ++index)
        text += (index == 0 ? "" : ", ") + number(box[index]);
    return text + "]";
}

// The key is left-aligned and padded to 14 columns so the values line up. The 16-byte label holds
// at most 15 characters, so a longer key would be cut.
void line(std::ostringstream& out, const char* key, const std::string& value) {
    char label[16];
    std::snprintf(label, sizeof(label), "%-14s", key);
    out << label << value << '\n';
}

} // namespace

nlohmann::ordered_json reportJson(const RunReport& report) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const Box& frame : report.viewFrames)
        frames.push_back(boxJson(frame));

    // ordered_json keeps insertion order, so items print in the order listed. elapsed_s skips
    // jsonNumber and prints as a plain double.
    nlohmann::ordered_json json = {
        {"component", report.componentName},
        {"component_path", report.componentPath},
        {"views", report.views},
        {"seconds", jsonNumber(report.seconds)},
        {"elapsed_s", report.elapsedSeconds},
        {"refits", report.refits},
        {"view_frames", frames},
        {"monitored", report.editor.has_value()},
    };
    if (report.editor) {
        const EditorCounters& editor = *report.editor;
        json["open_calls"] = editor.openCalls;
        json["close_calls"] = editor.closeCalls;
        json["idle_calls"] = editor.idleCalls;
        json["global_ticks"] = editor.globalTicks;
        json["editor_rect"] = boxJson(editor.editorRect);
    } else {
        // The keys stay present as null, so the JSON has the same keys whether or not a monitor
        // was there.
        for (const char* key :
             {"open_calls", "close_calls", "idle_calls", "global_ticks", "editor_rect"})
            json[key] = nullptr;
    }
    return json;
}

std::string reportJsonText(const RunReport& report) {
    std::string text = "{";
    const char* separator = "\n  ";
    const nlohmann::ordered_json json = reportJson(report);
    for (const auto& item : json.items()) {
        // Each key is dumped through JSON to get its quotes and escapes. Each value is dumped
        // compactly, so an array such as a frame stays on its line.
        text += separator + nlohmann::ordered_json(item.key()).dump() + ": " + item.value().dump();
        separator = ",\n  ";
    }
    return text + "\n}\n";
}

std::string reportText(const RunReport& report) {
    const std::string unknown = "unknown";
    const EditorCounters* editor = report.editor ? &*report.editor : nullptr;
    std::ostringstream out;
    line(out, "component", report.componentName + " (" + report.componentPath + ")");
    line(out, "views", std::to_string(report.views));
    line(out, "seconds", number(report.seconds));
    char elapsed[32];
    // Fixed at three decimals, e.g. 1.23456 gives "1.235".
    std::snprintf(elapsed, sizeof(elapsed), "%.3f", report.elapsedSeconds);
    line(out, "elapsed_s", elapsed);
    line(out, "open_calls", editor ? std::to_string(editor->openCalls) : unknown);
    line(out, "close_calls", editor ? std::to_string(editor->closeCalls) : unknown);
    line(out, "idle_calls", editor ? std::to_string(editor->idleCalls) : unknown);
    line(out, "refits", std::to_string(report.refits));
    line(out, "global_ticks", editor ? std::to_string(editor->globalTicks) : unknown);
    line(out, "editor_rect", editor ? boxText(editor->editorRect) : unknown);
    std::string frames;
    // Frames are joined by single spaces; a report with no views gives an empty value.
    for (const Box& frame : report.viewFrames)
        frames += (frames.empty() ? "" : " ") + boxText(frame);
    line(out, "view_frames", frames);
    if (editor == nullptr)
        out << "note: the component offers no editor monitor (property "
            << kAUWrapEditorMonitorProperty << "), so its editor's counters are unknown\n";
    return out.str();
}
