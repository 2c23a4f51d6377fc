// Base types and export markers shared by the Foundation and AppKit headers.
//
// Plain C and C++ may include this header and NSGeometry.h; every other Foundation and
// AppKit header is Objective-C only.
#pragma once

#include <limits.h>
#include <stddef.h>

#ifdef __OBJC__
#include <objc/objc.h>
#endif

#ifdef __cplusplus
#define FOUNDATION_EXTERN extern "C"
#else
#define FOUNDATION_EXTERN extern
#endif
#define FOUNDATION_EXPORT FOUNDATION_EXTERN __attribute__((visibility("default")))

typedef long NSInteger;
typedef unsigned long NSUInteger;

#define NSIntegerMax LONG_MAX
#define NSIntegerMin LONG_MIN
#define NSUIntegerMax ULONG_MAX
