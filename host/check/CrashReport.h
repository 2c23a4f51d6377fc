// What a check's process says when it crashes: the faulting function and the binary that
// holds it, written from the signal handler on the way down, so that the checker can quote
// where a view bundle or a component crashed rather than only the signal.
#pragma once

/// Installs the handler for the crashing signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE) unless
/// something already handles them (a sanitizer, whose own report says more). The process
/// still dies of the signal, so the checker sees how it ended.
void reportCrashesInThisProcess();

/// The line the handler writes starts with this, so that the checker picks it out.
inline constexpr const char* kCrashLinePrefix = "auwrap-host: crashed";
