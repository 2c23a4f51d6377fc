// A PNG read back into pixels, for tests that look at what the host drew.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct Rgb {
    int red;
    int green;
    int blue;
};

struct PngPicture {
    int width = 0;
    int height = 0;
    /// Rows from the top, four bytes a pixel: red, green, blue, alpha.
    std::vector<uint8_t> rgba;

    /// The pixel `x` from the left and `y` from the top.
    Rgb at(int x, int y) const;
};

/// Reads the PNG at `path`; false, with libpng's reason in `error`, when it cannot.
bool readPng(const std::string& path, PngPicture& picture, std::string& error);
