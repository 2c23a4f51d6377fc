/*
 * Owns one descriptor, opened by open and filled by write. Every error names the file's path.
 */
#include "ScreenshotFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ScreenshotFile::~ScreenshotFile() {
    if (descriptor >= 0)
        close(descriptor);
}

std::string ScreenshotFile::failure(const char* reason) const {
    return "cannot write the screenshot to " + path + ": " + reason;
}

bool ScreenshotFile::open(const std::string& filePath, std::string& error) {
    path = filePath;
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = failure(std::strerror(errno));
        return false;
    }
    return true;
}

bool ScreenshotFile::write(const uint8_t* bytes, size_t count, std::string& error) {
    if (descriptor < 0) {
        error = failure("it is not open");
        return false;
    }
    // write may accept only part of the buffer, so the loop advances past each partial write until
    // all bytes are out. A signal before any byte is written is retried.
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write on a nonzero count would loop forever, so it counts as failure.
        if (written <= 0) {
            error = failure(written < 0 ? std::strerror(errno) : "nothing was written");
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}
