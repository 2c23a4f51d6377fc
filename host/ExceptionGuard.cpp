// Plain C++ on purpose: only a C++ frame can catch a C++ exception here (see the header).
#include "ExceptionGuard.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>
#include <unistd.h>

namespace {

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? readable.get() : name;
}

// Only from inside a handler. An Objective-C exception is foreign to the C++ runtime: it
// has no std::exception_ptr and no C++ type to ask about, so it is raised once more where
// an Objective-C frame can look at it.
std::string describeCurrentException() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return describeRethrownObjCException([] { throw; });
    const std::type_info* type = abi::__cxa_current_exception_type();
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& exception) {
        return "C++ exception " + demangled(typeid(exception).name()) + ": " + exception.what();
    } catch (...) {
        return "C++ exception of type " + demangled(type != nullptr ? type->name() : "unknown");
    }
}

[[noreturn]] void terminateWithOneLine() {
    static bool entered = false; // `throw;` without an exception comes back here
    std::string description = "terminated without an exception";
    if (!entered) {
        entered = true;
        description = describeCurrentException();
    }
    std::fprintf(stderr, "auwrap-host: uncaught %s\n", description.c_str());
    std::fflush(stderr);
    _exit(1);
}

} // namespace

std::string runGuarded(GuardedWork work, void* context) {
    try {
        std::string description;
        runWithObjCGuard(work, context, description);
        return description;
    } catch (...) {
        return describeCurrentException();
    }
}

void installLastResortExceptionHandlers() {
    std::set_terminate(&terminateWithOneLine);
    installUncaughtObjCExceptionHandler();
}
