// A plug-in instance that counts its ticks. Its code lives in a file of its own, so that
// the compiler cannot see through the virtual call of a bare loop over instances.
#pragma once

#include <AUWrap/PlugBase.h>

#include <cstdint>

struct CountingInstance : PlugBase {
    void onGlobalTimer() override;
    int64_t ticks = 0;
};
