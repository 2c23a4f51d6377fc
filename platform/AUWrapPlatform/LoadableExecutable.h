// Checks an executable before it is loaded into the process.
//
// Not part of the portable framework surface: hosts and the component loader call it.
// Loading maps an executable's segments as its headers describe them; a file cut short
// (a broken copy, a full disk) makes the first touch of a missing page end the process with
// a bus error, where nothing can report it. So what the headers promise is checked against
// the file first.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <stddef.h>

CF_EXTERN_C_BEGIN

/// True when `path` names a regular file that is a shared object for this machine and holds
/// every byte its headers name. Otherwise false, and errorBuffer (when given) receives one
/// line saying what is wrong, cut to errorBufferSize.
CF_EXPORT Boolean AUWrapCheckLoadableExecutable(const char* path, char* errorBuffer,
                                                size_t errorBufferSize);

CF_EXTERN_C_END
