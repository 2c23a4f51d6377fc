#include "Checker.h"

#include "CheckCatalog.h"
#include "CheckResults.h"
#include "ChildProcess.h"
#include "ElfSymbols.h"

#include <cxxabi.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

// Enough for a crash line: the function and the full path of its binary.
constexpr size_t kMostQuotedBytes = 320;

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", seconds);
    return text;
}

std::string signalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = strsignal(signal);
    return std::string(abbreviation != nullptr ? "SIG" + std::string(abbreviation)
                                               : "signal " + std::to_string(signal)) +
           (description != nullptr ? " (" + std::string(description) + ")" : "");
}

// The line of the child's stderr that says most: a sanitizer's report, a runtime error, the
// host's own message; otherwise the last line written.
std::string tellingLine(const std::string& err) {
    std::istringstream stream(err);
    std::string last;
    for (std::string line; std::getline(stream, line);) {
        if (line.empty())
            continue;
        if (line.find("ERROR: ") != std::string::npos ||
            line.find("runtime error:") != std::string::npos ||
            line.rfind("auwrap-host:", 0) == 0) {
            last = line;
            break;
        }
        last = line;
    }
    // A sanitizer's line starts with the process id, which says nothing here.
    if (last.rfind("==", 0) == 0) {
        const size_t end = last.find("==", 2);
        if (end != std::string::npos)
            last = last.substr(end + 2);
    }
    return last;
}

// The crash handler names only what the binary exports; the rest it gives as an offset
// into the binary, which the binary's own symbol table names here, outside the handler.
std::string withUnexportedFunctionNamed(std::string line) {
    const std::string unnamed = "an unnamed function at +0x";
    const size_t start = line.find(unnamed);
    if (start == std::string::npos)
        return line;
    const size_t digits = start + unnamed.size();
    const size_t open = line.find(" (", digits);
    const size_t close = line.find(')', open);
    if (open == std::string::npos || close == std::string::npos)
        return line;
    const std::string binary = line.substr(open + 2, close - open - 2);
    const std::string symbol =
        functionAtOffset(binary, std::strtoull(line.c_str() + digits, nullptr, 16));
    if (!symbol.empty())
        line.replace(start, open - start, symbol + " at +0x" + line.substr(digits, open - digits));
    return line;
}

// The crash line names the faulting function by its symbol; people read C++ names.
std::string demangled(std::string line) {
    const size_t start = line.find(" _Z");
    if (start == std::string::npos)
        return line;
    const size_t end = line.find_first_of("+ ", start + 1);
    const std::string symbol = line.substr(start + 1, end - start - 1);
    int status = 0;
    char* const name = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    if (status == 0 && name != nullptr)
        line.replace(start + 1, symbol.size(), name);
    std::free(name);
    return line;
}

// A sanitizer's report names the faulting frame a few lines below its first line: "#0 0x... in
// FUNCTION FILE".
std::string sanitizerFrame(const std::string& err) {
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);) {
        const size_t frame = line.find("#0 0x");
        const size_t in = line.find(" in ", frame);
        if (frame != std::string::npos && in != std::string::npos)
            return line.substr(in + 4);
    }
    return {};
}

std::string withTellingLine(std::string what, const std::string& err) {
    std::string line = demangled(withUnexportedFunctionNamed(tellingLine(err)));
    if (line.find("ERROR: ") != std::string::npos ||
        line.find("runtime error:") != std::string::npos)
        if (const std::string frame = sanitizerFrame(err); !frame.empty())
            line += " in " + frame;
    if (line.size() > kMostQuotedBytes)
        line = line.substr(0, kMostQuotedBytes) + "...";
    return line.empty() ? what : what + ": " + line;
}

// The child's outcome is the last line of its standard output that reads as one.
bool readOutcome(const std::string& out, CheckResult& result, bool& unregistered) {
    std::istringstream stream(out);
    bool found = false;
    for (std::string line; std::getline(stream, line);) {
        const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(line, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("passed") || !parsed["passed"].is_boolean())
            continue;
        result.passed = parsed["passed"].get<bool>();
        result.cannotTell = parsed.value("cannot_tell", false);
        unregistered = parsed.value("unregistered", false);
        result.detail = parsed.value("detail", "");
        result.figures = parsed.value("figures", nlohmann::ordered_json::object());
        found = true;
    }
    return found;
}

// `unregistered` tells that the check's process could not register the component.
CheckResult runOneCheck(const std::string& name, const std::string& componentPath, double timeLimit,
                        bool& unregistered) {
    CheckResult result;
    result.name = name;
    const ChildEnd end =
        runChild("/proc/self/exe",
                 {"auwrap-host", kRunCheckOption, name, "--component", componentPath}, timeLimit);
    result.seconds = end.seconds;
    const bool told = readOutcome(end.out, result, unregistered);
    if (end.way != ChildEnd::Way::exited || !told)
        result.cannotTell = false;
    switch (end.way) {
    case ChildEnd::Way::notStarted:
        result.passed = false;
        result.detail = "cannot start the check's process: " + end.err;
        break;
    case ChildEnd::Way::outOfTime:
        result.passed = false;
        result.detail = withTellingLine(
            "no result within the time limit of " + secondsText(timeLimit) + " s: killed", end.err);
        break;
    case ChildEnd::Way::signalled:
        result.passed = false;
        result.detail = withTellingLine(
            (told ? "after its result, killed by " : "killed by ") + signalName(end.code), end.err);
        break;
    case ChildEnd::Way::exited:
        if (!told) {
            result.passed = false;
            result.detail = withTellingLine(
                "exited with status " + std::to_string(end.code) + " and no result", end.err);
        } else if (const bool fine = result.passed || result.cannotTell;
                   end.code != (fine ? 0 : 1)) {
            // Told its result, then failed on the way out (a leak report, say).
            result.detail += (fine ? "; then exited with status " : "; exited with status ") +
                             std::to_string(end.code);
            result.detail = withTellingLine(result.detail, end.err);
            result.passed = false;
            result.cannotTell = false;
        }
        break;
    }
    return result;
}

} // namespace

int runChecker(const std::string& componentPath, const std::vector<std::string>& names,
               double timeLimit, bool json) {
    std::vector<std::string> selected = names;
    if (selected.empty())
        for (const CheckInfo& check : checkCatalog())
            selected.emplace_back(check.name);
    std::vector<CheckResult> results;
    bool allPassed = true;
    for (const std::string& name : selected) {
        bool unregistered = false;
        results.push_back(runOneCheck(name, componentPath, timeLimit, unregistered));
        // Every check would fail the same way: say it once.
        if (unregistered) {
            std::cerr << "auwrap-host: " << results.back().detail << "\n";
            return 1;
        }
        allPassed = allPassed && (results.back().passed || results.back().cannotTell);
    }
    std::cout << (json ? checkResultsJson(componentPath, results)
                       : checkResultsText(componentPath, results));
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "auwrap-host: cannot write the check results to standard output: "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    return allPassed ? 0 : 1;
}
