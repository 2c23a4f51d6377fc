#include "HostProcess.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

namespace {

// Both pipes are drained together, so that a child filling one cannot stall on it while
// the other is being read.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            return;
        for (int index = 0; index < 2; ++index) {
            if (fds[index].fd < 0 || fds[index].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[index].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[index]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[index].fd);
                fds[index].fd = -1;
                --open;
            }
        }
    }
}

// The host's stderr is under test: in sanitized builds the leak checker must not add its
// list of suppressed runtime allocations to it.
std::vector<std::string> hostEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        if (variable.rfind("LSAN_OPTIONS=", 0) == 0)
            variable += ":print_suppressions=0";
        environment.push_back(variable);
    }
    return environment;
}

} // namespace

std::vector<std::string> HostRun::errLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

HostRun runHost(const std::vector<std::string>& arguments) {
    HostRun run;
    std::vector<std::string> words{AUWRAP_HOST};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    pid_t child = 0;
    std::vector<std::string> environment = hostEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    drain(outPipe[0], errPipe[0], run.out, run.err);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "auwrap-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        folder = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

std::filesystem::path ScratchFolder::copy(const std::filesystem::path& source) const {
    const std::filesystem::path target = folder / source.filename();
    std::filesystem::copy(source, target, std::filesystem::copy_options::recursive);
    return target;
}
