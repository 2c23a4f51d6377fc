// The memory the process holds, as the cycles check counts it.
#pragma once

#include <stdint.h>

/// Bytes held now; 0 when the system cannot tell. Resident memory, as the kernel counts it;
/// under the address sanitizer, whose allocator keeps freed blocks resident in quarantine
/// for a while, the bytes its allocator has handed out and not had back.
uint64_t memoryInUse();

/// What memoryInUse counts: "resident" or "allocated".
const char* memoryInUseKind();
