// Immutable strings. UTF-8 is the one encoding the platform deals in.
#pragma once

#include "CFBase.h"

CF_EXTERN_C_BEGIN

typedef UInt32 CFStringEncoding;
enum { kCFStringEncodingUTF8 = 0x08000100 };

/// The class word of every compile-time string; clang lays each CFSTR literal out as
/// {&__CFConstantStringClassReference, flags, bytes, length}.
CF_EXPORT extern int __CFConstantStringClassReference[];

#ifdef __cplusplus
// The C++ spelling of the same cast, so that code built with -Wold-style-cast can use CFSTR.
#define CFSTR(text)                                                                                \
    (reinterpret_cast<CFStringRef>(__builtin___CFStringMakeConstantString("" text "")))
#else
#define CFSTR(text) ((CFStringRef)__builtin___CFStringMakeConstantString("" text ""))
#endif

CF_EXPORT CFTypeID CFStringGetTypeID(void);
/// Copies the bytes; null when `text` is null or not valid in `encoding`.
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                                CFStringEncoding encoding);
/// Copies the string with a terminating NUL into `buffer`; false when it does not fit.
CF_EXPORT Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                                     CFStringEncoding encoding);
/// The string's own NUL-terminated bytes, valid while the string lives.
CF_EXPORT const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
/// Length in bytes of the UTF-8 form.
CF_EXPORT CFIndex CFStringGetLength(CFStringRef string);

CF_EXTERN_C_END
