#include "PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kServerProgram = "Xvfb";
// The screen's size bounds no picture (a screenshot is drawn into a bitmap of the view's own
// size, even for a window larger than the screen); its frame buffer is memory the run pays
// for, so it is kept modest.
constexpr const char* kScreen = "1280x1024x24";
// Xvfb is ready in tens of milliseconds; a loaded CI machine gets ample room.
constexpr int kReadyTimeoutMs = 20000;

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size()) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string folder = folders.substr(begin, end - begin);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// Reads the display number the server writes once it takes connections; empty when it
// exits or stays silent first.
std::string readDisplayNumber(int readyFd) {
    std::string number;
    for (;;) {
        pollfd ready{readyFd, POLLIN, 0};
        const int polled = poll(&ready, 1, kReadyTimeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return {};
        char bytes[16];
        const ssize_t count = read(readyFd, bytes, sizeof(bytes));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return {};
        number.append(bytes, static_cast<size_t>(count));
        if (number.find('\n') != std::string::npos)
            return number.substr(0, number.find('\n'));
    }
}

// In the forked child: only calls that are safe in a child of a threaded process.
[[noreturn]] void becomeServer(pid_t parent, int readyFd, char** argv) {
    // Dies with the host, however the host ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    fcntl(readyFd, F_SETFD, 0);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    execvp(kServerProgram, argv);
    _exit(127);
}

} // namespace

PrivateXServer::~PrivateXServer() {
    stop();
}

std::string PrivateXServer::start(std::string& error) {
    if (!onPath(kServerProgram)) {
        error = "no display: DISPLAY is not set and Xvfb, which would stand in for one, is not "
                "installed (Debian package xvfb)";
        return {};
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("no display: cannot start Xvfb: ") + std::strerror(errno);
        return {};
    }
    // Everything the child needs is made before the fork: after it, only calls that are
    // safe in a child of a threaded process.
    const std::string readyFd = std::to_string(ready[1]);
    // Without GLX, which the back end does not use and which loads an OpenGL renderer worth
    // some 50 MB of the server's memory.
    std::vector<std::string> arguments{
        kServerProgram, "-displayfd", readyFd,   "-nolisten", "tcp",
        "-extension",   "GLX",        "-screen", "0",         kScreen};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    server = fork();
    if (server == 0) {
        becomeServer(parent, ready[1], argv.data());
    }
    const int forkError = errno;
    close(ready[1]);
    if (server < 0) {
        close(ready[0]);
        error = std::string("no display: cannot start Xvfb: ") + std::strerror(forkError);
        return {};
    }
    const std::string number = readDisplayNumber(ready[0]);
    close(ready[0]);
    if (number.empty()) {
        stop();
        error = "no display: DISPLAY is not set and Xvfb did not start";
        return {};
    }
    return ":" + number;
}

void PrivateXServer::stop() {
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    while (waitpid(server, nullptr, 0) < 0 && errno == EINTR) {
    }
    server = -1;
}
