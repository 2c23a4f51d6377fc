#include "SliderLog.h"

#include <time.h>

#include <fstream>
#include <sstream>

SliderLog readSliderLog(const std::string& path) {
    SliderLog log;
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "slider") {
            SliderPlace place{};
            if (words >> place.x >> place.y >> place.width >> place.height)
                log.slider = place;
        } else if (kind == "value") {
            SliderValue value{};
            if (words >> value.value >> value.time)
                log.values.push_back(value);
        } else {
            double time = 0;
            if (!(words >> time))
                continue;
            if (kind == "idle")
                log.idles.push_back(time);
            else if (kind == "down")
                log.downs.push_back(time);
            else if (kind == "up")
                log.ups.push_back(time);
        }
    }
    return log;
}

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
