// Core types and reference counting shared by every CoreFoundation object.
#pragma once

#include "MacTypes.h"
#include <stddef.h>

#ifdef __cplusplus
#define CF_EXTERN_C_BEGIN extern "C" {
#define CF_EXTERN_C_END }
#else
#define CF_EXTERN_C_BEGIN
#define CF_EXTERN_C_END
#endif

#define CF_EXPORT __attribute__((visibility("default")))

CF_EXTERN_C_BEGIN

typedef const void* CFTypeRef;
typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef unsigned long CFTypeID;
typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;

typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;

/// The one allocator: every object is made with the process's ordinary heap.
CF_EXPORT extern const CFAllocatorRef kCFAllocatorDefault;

/// Adds a reference and returns the object. Objects made at compile time (CFSTR) are
/// immortal: retaining or releasing them changes nothing. NULL given to CFRetain,
/// CFRelease, CFGetRetainCount or CFEqual stops the process.
CF_EXPORT CFTypeRef CFRetain(CFTypeRef object);
/// Drops a reference; the last one destroys the object.
CF_EXPORT void CFRelease(CFTypeRef object);
CF_EXPORT CFIndex CFGetRetainCount(CFTypeRef object);
/// True when both are the same object, or objects of one type with equal contents.
CF_EXPORT Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef object);

CF_EXTERN_C_END
