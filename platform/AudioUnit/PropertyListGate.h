// What may be handed to GNUstep's property-list reader: it trusts the files it reads, so a
// bundle's property lists are checked first. Internal to the platform library; hosts reach
// the check through <AUWrapPlatform/PropertyListCheck.h>.
#pragma once

#include <cstddef>
#include <string>

namespace auwrap {

/// Far more than any bundle's Info.plist holds.
inline constexpr size_t kMaxPropertyListBytes = 1 << 20;

/// Empty when the bytes may be given to GNUstep's reader: at most kMaxPropertyListBytes,
/// XML or binary (its own older formats are refused: in them a few hostile bytes make it
/// allocate and fill gigabytes), and a binary list whose structure holds. Otherwise what is
/// wrong, in a few words.
std::string propertyListFault(const void* bytes, size_t size);

/// The same for the file at `path`, read whole into `contents`.
std::string propertyListFileFault(const std::string& path, std::string& contents);

} // namespace auwrap
