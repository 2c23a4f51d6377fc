// The process's resident memory, as the kernel counts it.
#pragma once

#include <stdint.h>

/// Bytes resident now; 0 when /proc cannot tell.
uint64_t residentBytes();
