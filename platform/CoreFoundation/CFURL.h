// File URLs: the only kind the platform needs (bundle locations).
#pragma once

#include "CFBase.h"

CF_EXTERN_C_BEGIN

typedef const struct __CFURL* CFURLRef;

CF_EXPORT CFTypeID CFURLGetTypeID(void);
/// A file URL for the `length` bytes of `path`. Null for a null or empty path.
CF_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator,
                                                           const UInt8* path, CFIndex length,
                                                           Boolean isDirectory);
/// Writes the URL's path, NUL-terminated, into `buffer`; false when it does not fit.
/// `resolveAgainstBase` is accepted for source compatibility: every URL here is absolute
/// or taken as given.
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase,
                                                   UInt8* buffer, CFIndex maxBufferLength);

CF_EXTERN_C_END
