// What may be handed to GNUstep's property-list reader: it trusts the files it reads, so a
// bundle's property lists are checked first. Internal to the platform library; hosts reach
// the check through <AUWrapPlatform/PropertyListCheck.h>.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace auwrap {

/// Far more than any bundle's Info.plist holds.
inline constexpr size_t kMaxPropertyListBytes = 1 << 20;

/// Empty when the bytes may be given to GNUstep's reader: at most kMaxPropertyListBytes,
/// XML or binary (its own older formats are refused: in them a few hostile bytes make it
/// allocate and fill gigabytes), a binary list whose structure holds, an XML one whose
/// document type declares no entities of its own (its reader would expand them, or fetch
/// them from wherever they point, and loses memory when that fails). Otherwise what is
/// wrong, in a few words. XML in UTF-16 is judged as the UTF-8 it is given as (see below).
std::string propertyListFault(const void* bytes, size_t size);

/// Whether the bytes start with a UTF-16 byte order mark, either order.
bool isUtf16Text(const void* bytes, size_t size);

/// UTF-16 text after its byte order mark, as UTF-8, with the encoding an XML declaration
/// names made to say so: GNUstep's reader takes XML in UTF-8 only, and refuses UTF-8 whose
/// declaration names another encoding. Nothing when the UTF-16 is not well formed (an odd
/// number of bytes, a surrogate without its pair) or holds a NUL.
std::optional<std::string> utf8FromUtf16Text(const void* bytes, size_t size);

/// A copy of the bytes for GNUstep's reader, in memory from malloc, followed by NULs that the
/// length does not count: the reader compares what lies ahead of it with its keywords without
/// minding where its data ends, and a list that ends inside such a comparison would make it
/// read past the end. A NUL ends every such comparison. Null when no memory could be had.
void* copyForPropertyListReader(const void* bytes, size_t size);

/// The same for the file at `path`, read whole into `contents`.
std::string propertyListFileFault(const std::string& path, std::string& contents);

} // namespace auwrap
