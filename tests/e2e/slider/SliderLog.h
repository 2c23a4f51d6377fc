// What the slider component (SliderEffect.mm) wrote about its run, read back while the run
// goes on or after it.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct SliderPlace {
    int x;
    int y;
    int width;
    int height;
};

struct SliderValue {
    double value;
    double time;
};

struct SliderLog {
    std::optional<SliderPlace> slider;
    std::vector<double> idles;
    std::vector<double> downs;
    std::vector<SliderValue> values;
    std::vector<double> ups;
};

/// The file as it is now; a line still being written is left out.
SliderLog readSliderLog(const std::string& path);

/// The clock the component stamps its lines with.
double monotonicSeconds();
