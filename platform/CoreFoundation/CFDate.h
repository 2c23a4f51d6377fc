// Absolute time: seconds since 2001-01-01 00:00:00 UTC.
#pragma once

#include "CFBase.h"

CF_EXTERN_C_BEGIN

CF_EXPORT extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;

/// The wall clock. Under the manual test clock, the manual time.
CF_EXPORT CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

CF_EXTERN_C_END
