// Writing a property's value into the caller's buffer, for a getProperty of your own.
#pragma once

#include <AudioUnit/AudioUnit.h>

#include <cstring>

namespace auwrap {

/// Writes `value` when the caller made room for it; a short buffer is left untouched.
template <typename Value>
OSStatus answerProperty(const Value& value, void* outData, UInt32* ioDataSize) {
    if (*ioDataSize < sizeof(Value))
        return kAudioUnitErr_InvalidParameter;
    std::memcpy(outData, &value, sizeof(Value));
    *ioDataSize = sizeof(Value);
    return noErr;
}

} // namespace auwrap
