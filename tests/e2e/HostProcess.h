// Runs the built auwrap-host as a separate process, the way a user or a script would.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    /// stderr split into its lines, without the line ends.
    std::vector<std::string> errLines() const;
};

/// Where the host's standard output goes: to `HostRun::out`, nowhere (closed), or to a
/// device that is always full.
enum class HostOutput { captured, closed, full };

/// Runs auwrap-host with `arguments` and waits for it.
HostRun runHost(const std::vector<std::string>& arguments,
                HostOutput output = HostOutput::captured);

/// Replaces every `from` in the file at `path` with `to`.
void replaceInFile(const std::filesystem::path& path, const std::string& from,
                   const std::string& to);

/// A fresh folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    /// Copies a file or folder into this one, under its own name; answers the copy's path.
    std::filesystem::path copy(const std::filesystem::path& source) const;

private:
    std::filesystem::path folder;
};

// Sets an environment variable (or removes it, for nullopt) for the length of a scope; the
// host is started with the test's environment.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};
