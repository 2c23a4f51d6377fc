// Runs plug-in code so that an exception it raises, Objective-C or C++, ends up as one line
// for the user instead of an abort without a word.
//
// With GCC's Objective-C runtime the two kinds can only be caught in different frames: an
// Objective-C++ frame's handlers (@catch and catch alike) never see a C++ exception, and a C++
// frame's catch (...) stops an Objective-C exception but cannot look at it. So the guard is a
// C++ frame (ExceptionGuard.cpp) around an Objective-C++ one (ObjCExceptionGuard.mm), and no
// Objective-C++ source of the host has a C++ catch.
#pragma once

#include <string>

using GuardedWork = void (*)(void* context);

/// Runs `work(context)`. Answers empty if it returned, or a description of the exception that
/// ended it: "Objective-C exception NAME: REASON" or "C++ exception TYPE: WHAT".
std::string runGuarded(GuardedWork work, void* context);

template <typename Work> std::string runGuarded(Work& work) {
    return runGuarded([](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

/// For exceptions that get past every guard (one that reaches a noexcept frame, or an
/// Objective-C exception raised where no guard runs): one line on stderr and exit status 1.
void installLastResortExceptionHandlers();

/// The Objective-C side, for ExceptionGuard.cpp only.
bool runWithObjCGuard(GuardedWork work, void* context, std::string& description);
/// Describes the Objective-C exception that `rethrow` raises again; for ExceptionGuard.cpp.
std::string describeRethrownObjCException(void (*rethrow)());
void installUncaughtObjCExceptionHandler();
