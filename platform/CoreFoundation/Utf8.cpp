/*
 * Checks and converts UTF-8. isValidUtf8 walks the bytes one sequence at a time. shapeOf
 * classifies each lead byte into a sequence length and the range its second byte must lie in, and
 * the bytes after that need only be continuation bytes. utf8FromUtf16 joins surrogate pairs into
 * code points and turns every unpaired surrogate into U+FFFD. appendCodePoint then writes each
 * code point in one to four bytes.
 */
#include "Utf8.h"

namespace auwrap::cf {

namespace {

bool isContinuation(unsigned char byte) {
    // Continuation bytes have the form 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

/// Bytes in the sequence that `lead` starts, with the range its second byte must lie in;
/// the narrowed ranges are what rule out overlong forms, surrogates and code points past
/// U+10FFFF. Zero length for bytes that start no sequence.
struct SequenceShape {
    int length;
    unsigned char secondMin;
    unsigned char secondMax;
};

SequenceShape shapeOf(unsigned char lead) {
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    // Checked before the E1 to EF range below, which would otherwise give 0xED the full
    // second-byte range and let surrogates through.
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    // C0, C1, F5 to FF and stray continuation bytes start no sequence.
    return {0, 0, 0};
}

// For U+20AC, which is below 0x10000, the bytes are E0|2, 80|2 and 80|0x2C, giving E2 82 AC.
void appendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const SequenceShape shape = shapeOf(lead);
        // Comparing the remaining count avoids reading past the end, so a sequence cut short by
        // the end of the input is invalid.
        if (shape.length == 0 || bytes.size() - i < static_cast<size_t>(shape.length))
            return false;
        if (shape.length > 1) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            if (second < shape.secondMin || second > shape.secondMax)
                return false;
            for (int k = 2; k < shape.length; ++k)
                if (!isContinuation(static_cast<unsigned char>(bytes[i + k])))
                    return false;
        }
        i += static_cast<size_t>(shape.length);
    }
    return true;
}

std::string utf8FromUtf16(const uint16_t* units, size_t count) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    // At most three bytes per unit, since a surrogate pair yields four bytes from two units.
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // For D83D DE00, 0x10000 + (0x3D << 10) + 0x200 gives U+1F600.
            appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendCodePoint(out, kReplacement);
        } else {
            appendCodePoint(out, unit);
        }
    }
    return out;
}

} // namespace auwrap::cf
