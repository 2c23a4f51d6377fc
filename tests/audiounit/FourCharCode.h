// Four-character codes spelled as text, as they are written in descriptions and plists.
#pragma once

#include <CoreFoundation/MacTypes.h>

constexpr OSType fourCharCode(const char (&text)[5]) {
    return (OSType(UInt8(text[0])) << 24) | (OSType(UInt8(text[1])) << 16) |
           (OSType(UInt8(text[2])) << 8) | OSType(UInt8(text[3]));
}
