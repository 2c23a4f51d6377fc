// A virtual X server (Xvfb) of the host's own, for a run that needs a display where there is
// none, as on CI. It lives exactly as long as this object, and dies with the host if the host
// is killed: no run leaves an X server behind.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateXServer {
public:
    PrivateXServer() = default;
    /// Stops the server and waits for it.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    /// Starts Xvfb on a display number it picks itself as free and waits until it takes
    /// connections. Answers the display's name (":N"), or empty with `error` saying why.
    std::string start(std::string& error);

private:
    void stop();

    pid_t server = -1;
};
