// The file a screenshot goes to: made before anything runs, so that a path that cannot be
// written is known at once, and filled when the picture is taken.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

class ScreenshotFile {
public:
    ScreenshotFile() = default;
    ~ScreenshotFile();
    ScreenshotFile(const ScreenshotFile&) = delete;
    ScreenshotFile& operator=(const ScreenshotFile&) = delete;

    /// Creates (or empties) the file. On failure `error` says why.
    bool open(const std::string& path, std::string& error);
    /// Writes `bytes` to the file, once. On failure `error` says why.
    bool write(const uint8_t* bytes, size_t count, std::string& error);

private:
    std::string failure(const char* reason) const;

    int descriptor = -1;
    std::string path;
};
