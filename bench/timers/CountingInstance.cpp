/*
 * Adds one to ticks on each global timer call.
 */
#include "CountingInstance.h"

void CountingInstance::onGlobalTimer() {
    ++ticks;
}
