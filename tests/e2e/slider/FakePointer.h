// A pointer moved and pressed through the X server's XTEST extension: the server makes real
// events of it, which reach the window under the pointer as a user's would.
#pragma once

#include <string>

struct _XDisplay;

class FakePointer {
public:
    FakePointer() = default;
    ~FakePointer();
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;

    /// Connects to `display` (":N"); false with `error` saying why, also when the server
    /// lacks XTEST.
    bool connect(const std::string& display, std::string& error);
    /// Each returns once the server has taken the event.
    void moveTo(int x, int y);
    void press();
    void release();

private:
    _XDisplay* display = nullptr;
};
