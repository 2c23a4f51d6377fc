// A program run as a child in a process group of its own, with a time limit: what it wrote
// and how it ended, whether it exited, was killed by a signal or ran out of time.
#pragma once

#include <string>
#include <vector>

struct ChildEnd {
    enum class Way { exited, signalled, outOfTime, notStarted };
    Way way = Way::notStarted;
    /// The exit status, or the signal that ended it.
    int code = 0;
    std::string out;
    std::string err;
    double seconds = 0;
};

/// Runs `program` with `arguments` (argv[0] included) and waits for it. When it runs
/// longer than `limitSeconds`, its whole process group is killed.
ChildEnd runChild(const std::string& program, const std::vector<std::string>& arguments,
                  double limitSeconds);
