// What the fuzzers share: a check that stops the run loudly, and the escaping they need to
// write back what a reader read.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace auwrap::fuzz {

// libFuzzer keeps the input that made the program abort, so a broken promise is reported
// and reproduced like a crash.
inline void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

// `text` as XML character data or attribute value that reads back byte for byte. Markup
// characters become entities; whitespace and control characters become character
// references, because the parser normalises line ends and attribute whitespace, and drops
// text that is nothing but whitespace.
inline std::string escapedXml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else if (c == '"') {
            escaped += "&quot;";
        } else if (byte <= ' ') {
            escaped += "&#" + std::to_string(byte) + ";";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace auwrap::fuzz
