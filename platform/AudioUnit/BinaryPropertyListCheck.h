// The structure of a binary property list, checked before GNUstep's reader sees it: that
// reader trusts the lengths and references a file gives and reads past its end on a hostile
// one. Internal to the platform library.
#pragma once

#include <cstddef>
#include <string>

namespace auwrap {

/// True when `bytes` start as a binary property list ("bplist0").
bool looksLikeBinaryPropertyList(const void* bytes, size_t size);

/// Empty when every object, length and reference of the binary property list lies within it,
/// the references form no cycle, and the tree they make holds at most a bounded number of
/// values; otherwise what is wrong, in a few words.
std::string binaryPropertyListFault(const void* bytes, size_t size);

} // namespace auwrap
