// Text from a component or a bundle, as a message may show it: whatever they hold is
// untrusted, so it is escaped and cut rather than printed as it is.
//
// Not part of the portable framework surface: the component loader and hosts use it. C++.
#pragma once

#include <cstdio>
#include <string>

/// In double quotes: printable ASCII as it is, every other byte as \xNN, and at most 64
/// bytes of it, then "...".
inline std::string quotedForMessage(const std::string& text) {
    constexpr size_t kShown = 64;
    std::string shown = "\"";
    for (size_t index = 0; index < text.size() && index < kShown; ++index) {
        const unsigned char c = static_cast<unsigned char>(text[index]);
        if (c >= ' ' && c <= '~' && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown + (text.size() > kShown ? "\"..." : "\"");
}
