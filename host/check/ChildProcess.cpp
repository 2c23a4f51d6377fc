/*
 * Runs a program as a child in its own process group, collects its standard output and error
 * through two pipes, and enforces a deadline. runChild creates the pipes, and spawn starts the
 * child with them as its output. drainUntil then reads both until they close, or kills the group
 * once the deadline passes, and readWayOfEnd turns the wait status into a ChildEnd.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reads both pipes together until both close, so that a child filling one cannot stall on
// it while the other is read; at `deadline` the group is killed, which closes them.
bool drainUntil(pid_t group, int outFd, int errFd, Clock::time_point deadline, ChildEnd& end) {
    // Index 0 is standard output and index 1 is error in both arrays. A closed pipe gets fd -1,
    // which poll skips.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&end.out, &end.err};
    bool killed = false;
    int open = 2;
    while (open > 0) {
        // Milliseconds left, truncated and clamped at zero: with 2.5 s allowed and 1.2 s gone,
        // poll waits 1300 ms. After the kill it waits without limit for the pipes to close.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int wait = killed ? -1 : static_cast<int>(std::max<long long>(left.count(), 0));
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0 && !killed) {
            // A negative pid signals the whole group, whose id is the child's pid because spawn
            // asked for group 0.
            kill(-group, SIGKILL);
            killed = true;
            continue;
        }
        for (int index = 0; index < 2; ++index) {
            if (fds[index].fd < 0 || fds[index].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[index].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[index]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[index].fd);
                fds[index].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    return killed;
}

// Standard output and error go to the given descriptors. Answers posix_spawn's error.
int spawn(const std::string& program, const std::vector<std::string>& arguments, int outFd,
          int errFd, pid_t& child) {
    // Copied because argv needs mutable char pointers.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    // A group of its own, so that the watchdog's kill reaches anything the check started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

void readWayOfEnd(bool killed, int status, ChildEnd& end) {
    // Running out of time is reported whatever the wait status says.
    if (killed) {
        end.way = ChildEnd::Way::outOfTime;
    } else if (WIFSIGNALED(status)) {
        end.way = ChildEnd::Way::signalled;
        end.code = WTERMSIG(status);
    } else {
        end.way = ChildEnd::Way::exited;
        end.code = WEXITSTATUS(status);
    }
}

} // namespace

ChildEnd runChild(const std::string& program, const std::vector<std::string>& arguments,
                  double limitSeconds) {
    ChildEnd end;
    int outPipe[2];
    int errPipe[2];
    // Both ends are close-on-exec, so the child keeps only the copies that dup2 puts on its
    // standard output and error.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return end;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return end;
    }
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = spawn(program, arguments, outPipe[1], errPipe[1], child);
    // The parent's write ends must close, or the reads never see end of file after the child
    // exits.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        end.err = std::strerror(spawned);
        return end;
    }
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(limitSeconds));
    const bool killed = drainUntil(child, outPipe[0], errPipe[0], deadline, end);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    readWayOfEnd(killed, status, end);
    return end;
}
