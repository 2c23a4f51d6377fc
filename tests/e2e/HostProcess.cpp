/*
 * Runs the host as a child process and collects its exit code, stderr and, depending on
 * HostOutput, stdout into a HostRun. runHost builds argv from AUWRAP_HOST plus the arguments and
 * wires the child's output to pipes with posix_spawn file actions. It then closes the parent's
 * write ends, drains both pipes until end of file, and reaps the child with waitpid. ScratchFolder
 * owns a unique temporary folder for its lifetime, and replaceInFile rewrites a file in place.
 */
#include "HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

// Passed to posix_spawn so the child inherits the test's current environment, including changes
// made by ScopedEnvironment.
extern char** environ;

namespace {

// Both pipes are drained together, so that a child filling one cannot stall on it while
// the other is being read.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    // Counts pipes not yet at end of file; the loop ends once both have closed.
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            return;
        for (int index = 0; index < 2; ++index) {
            // Finished pipes carry fd -1, which poll ignores and this check skips.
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

} // namespace

// getline drops each '\n', so a trailing newline adds no empty last line and an empty err gives no
// lines.
std::vector<std::string> HostRun::errLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

HostRun runHost(const std::vector<std::string>& arguments, HostOutput output) {
    HostRun run;
    // argv[0] is also the program path given to posix_spawn, so no PATH search takes place.
    std::vector<std::string> words{AUWRAP_HOST};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // If a pipe cannot be made, the result keeps exitCode -1 and empty output.
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == HostOutput::captured)
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    else if (output == HostOutput::closed)
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // The child keeps only its dup2'd copies on stdout and stderr, not the original pipe
    // descriptors.
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write ends must be closed here, or read would never return 0 and drain would block
    // forever.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    drain(outPipe[0], errPipe[0], run.out, run.err);
    int status = 0;
    // A child killed by a signal leaves exitCode at -1.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "auwrap-e2e-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure folder stays empty, so the destructor
    // removes nothing.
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

void replaceInFile(const std::filesystem::path& path, const std::string& from,
                   const std::string& to) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The search resumes after the inserted text, so a `to` containing `from` cannot loop: "a"
    // with from "a" and to "aa" becomes "aa", and the next search starts at 2 and finds nothing.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
