// UTF-8 checks and conversions the string functions need. Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace auwrap::cf {

/// True when `bytes` is well-formed UTF-8: shortest forms only, no surrogate code points,
/// nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes);

/// UTF-8 for `count` UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(const uint16_t* units, size_t count);

} // namespace auwrap::cf
