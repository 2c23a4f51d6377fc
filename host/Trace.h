// The run's timeline in the Chrome trace-event format, which Perfetto and
// chrome://tracing load: one track for the editor, one for the shared timer, one per view.
#pragma once

#include "RunObserver.h"

#include <nlohmann/json.hpp>

#include <vector>

/// `views` are the ids of the host's views in the order they were made; events naming a
/// view are put on that view's track.
nlohmann::ordered_json traceJson(const std::vector<TimelineEvent>& events,
                                 const std::vector<const void*>& views);
