// Whole numbers print as integers: a frame of 440 reads "440", not "440.0".
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdint.h>

inline nlohmann::ordered_json jsonNumber(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return static_cast<int64_t>(value);
    return value;
}
