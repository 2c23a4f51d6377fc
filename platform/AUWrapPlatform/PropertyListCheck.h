// Checks a bundle's property list before GNUstep's NSBundle reads it.
//
// Not part of the portable framework surface: hosts call it. GNUstep's property-list reader
// trusts the files it reads: on a hostile binary list it reads past the end of the data, and
// on a few bytes in its own older formats it fills gigabytes. The component loader checks
// every Info.plist it reads this way; a host checks a view bundle's before NSBundle sees it.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <stddef.h>

CF_EXTERN_C_BEGIN

/// True when the file at `path` may be read by GNUstep: at most 1 MiB, an XML or a binary
/// property list, and a binary one whose every length and reference lies within it. Otherwise
/// false, and errorBuffer (when given) receives one line saying what is wrong, cut to
/// errorBufferSize.
CF_EXPORT Boolean AUWrapCheckPropertyListFile(const char* path, char* errorBuffer,
                                              size_t errorBufferSize);

/// The bytes GNUstep's reader is to be given for the property list at `path`, once
/// AUWrapCheckPropertyListFile has passed it: an XML list in UTF-16, which the reader cannot
/// take, as the same list in UTF-8, followed by NULs its size does not count (the reader may
/// look a few bytes past the end). Null for any other file, or one that cannot be read; the
/// caller frees the bytes with free(). NSBundle reads a bundle's Info.plist itself, so a
/// host hands it these.
CF_EXPORT void* AUWrapCopyUtf16PropertyListFileAsUtf8(const char* path, size_t* size);

CF_EXTERN_C_END
