// Internal: which binary of the process (the executable or a shared object) holds a given
// address, named by canonical paths so that differently spelled paths compare equal.
#pragma once

#include <string>

namespace auwrap {

/// `path` with every symbolic link, "." and ".." resolved; empty when it does not exist.
std::string canonicalPath(const std::string& path);
/// The canonical path of the running executable.
std::string mainExecutablePath();
/// Whether `address` lies in the running executable's own mapping.
bool isInMainExecutable(const void* address);
/// The canonical path of the binary whose mapping holds `address`; empty when none does.
std::string imagePathContaining(const void* address);

} // namespace auwrap
