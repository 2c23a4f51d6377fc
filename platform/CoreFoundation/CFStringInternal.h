// The layout of strings, shared by the literals clang lays down and the strings made at run
// time. Internal: not part of the public surface.
#pragma once

#include "CFObjectInternal.h"

#include <CoreFoundation/CFString.h>

#include <string_view>

/// clang's CFSTR record: {class word, flags, bytes, length}. Run-time strings point `bytes`
/// at their own NUL-terminated copy.
struct __CFString {
    auwrap::cf::CFObjectHeader header;
    const char* bytes;
    CFIndex length;
};

namespace auwrap::cf {

extern const CFClass kStringClass;

bool isString(CFTypeRef object);

/// True for CFSTR literals, whatever their contents.
bool isConstantString(CFTypeRef object);

/// The contents of `string` as NUL-terminated UTF-8; empty for anything that is no string.
std::string_view utf8Of(CFStringRef string);

/// The UTF-8 form of a literal that clang stored as UTF-16 (one with non-ASCII text). Made
/// once per literal and kept for the life of the process, like the literal itself.
std::string_view utf8OfWideLiteral(const __CFString* literal);

} // namespace auwrap::cf
