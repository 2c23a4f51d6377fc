/*
 * Decides whether a property list's bytes may reach GNUstep's reader, and prepares them for it.
 * propertyListFault caps the size and converts UTF-16 text to UTF-8, checking the converted text
 * instead. It sends binary lists to binaryPropertyListFault; for XML, it refuses a document type
 * with an internal subset and then anything libxml2 will not parse. The file functions check the
 * size from stat, read the whole file and run the same test. AUWrapCopyUtf16PropertyListFileAsUtf8
 * also returns the UTF-8 conversion in a zero-padded calloc block. Each fault is one short line of
 * text, and an empty string means the bytes are accepted.
 */
#include "PropertyListGate.h"

#include "BinaryPropertyListCheck.h"

#include <AUWrapPlatform/PropertyListCheck.h>

#include <libxml/parser.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace auwrap {
namespace {

// After an optional byte order mark and white space, markup.
bool looksLikeXml(const void* bytes, size_t size) {
    const auto* text = static_cast<const unsigned char*>(bytes);
    // A UTF-8 byte order mark is skipped. Input that is empty or only white space has no '<' and
    // fails.
    size_t at = size >= 3 && std::memcmp(text, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    while (at < size &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at < size && text[at] == '<';
}

// A document type with an internal subset (`<!DOCTYPE plist [ ... ]>`): entities of its own,
// which no property list has, and which GNUstep's reader would expand or fetch from
// elsewhere.
bool declaresItsOwnMarkup(const void* bytes, size_t size) {
    const std::string_view text(static_cast<const char*>(bytes), size);
    size_t at = text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
    // Walks the prolog one construct at a time. Processing instructions and comments are skipped
    // whole, and a DOCTYPE is scanned for '['. The walk answers false at the first other
    // construct, such as the root element, or at one that never ends.
    for (;;) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos)
            return false;
        const std::string_view rest = text.substr(at);
        size_t end = std::string_view::npos; // the last byte of the declaration
        if (rest.compare(0, 2, "<?") == 0) {
            // The search starts past the opening "<?", so "<?>" does not close itself; end then
            // lands on the '>'.
            end = text.find("?>", at + 2);
            end = end == std::string_view::npos ? end : end + 1;
        } else if (rest.compare(0, 4, "<!--") == 0) {
            // end is moved onto the '>' of "-->".
            end = text.find("-->", at);
            end = end == std::string_view::npos ? end : end + 2;
        } else if (rest.compare(0, 9, "<!DOCTYPE") == 0) {
            // Quoted identifiers may hold '[' or '>', so those count only outside quotes. For
            // example, <!DOCTYPE plist SYSTEM "a[b"> has no subset, while <!DOCTYPE plist [ has
            // one.
            char quote = 0;
            for (size_t next = at + 9; next < size; ++next) {
                const char c = text[next];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    return true;
                } else if (c == '>') {
                    end = next;
                    break;
                }
            }
        }
        if (end == std::string_view::npos)
            return false;
        // The next construct is looked for just past this one's last byte.
        at = end + 1;
    }
}

// GNUstep's reader trusts the XML it is given to be well formed, and on some that is not it
// reads past the list or overruns a buffer of its own (a processing instruction that never
// ends, or `<?>`, which it takes for one that ends before it begins). So the XML is first
// read by a parser made for any input, which fetches nothing and expands no entity; what it
// refuses, GNUstep never sees. Empty when the XML is well formed, otherwise the parser's
// reason in one short line of text.
std::string xmlFault(const void* bytes, size_t size) {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return "out of memory";
    // XML_PARSE_NONET forbids network fetches. NOERROR and NOWARNING stop libxml2 from printing,
    // and the reason is read back from the context instead.
    xmlDocPtr document =
        xmlCtxtReadMemory(context, static_cast<const char*>(bytes), static_cast<int>(size), nullptr,
                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string fault;
    if (document != nullptr) {
        xmlFreeDoc(document);
    } else {
        fault = "not well-formed XML";
        const xmlError* error = xmlCtxtGetLastError(context);
        if (error != nullptr && error->message != nullptr) {
            std::string reason;
            // The reason is cut at its first newline or after 120 bytes, and bytes below space
            // become '?', so the message stays on one line.
            for (const char* c = error->message; *c != '\0' && *c != '\n' && reason.size() < 120;
                 ++c)
                reason += static_cast<unsigned char>(*c) < ' ' ? '?' : *c;
            fault += " (line " + std::to_string(error->line) + ": " + reason + ")";
        }
    }
    // The context is freed only after its last error has been copied into fault.
    xmlFreeParserCtxt(context);
    return fault;
}

// Encodes one code point as UTF-8. For example, U+00E9 gives C3 A9, and U+1F600 gives F0 9F 98 80.
void appendUtf8(std::string& text, uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xe0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// `<?xml version="1.0" encoding="UTF-16"?>` becomes `... encoding="UTF-8"?>`.
void declareUtf8(std::string& text) {
    // Leading white space is skipped and a declaration is required. Without this rewrite, the
    // converted UTF-8 bytes would still declare UTF-16 to a parser that honours the declaration.
    size_t at = 0;
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    if (text.compare(at, 5, "<?xml") != 0)
        return;
    const size_t end = text.find("?>", at);
    const size_t name = text.find("encoding", at);
    // Only the encoding inside the declaration is changed; an "encoding" found after its "?>" is
    // ignored.
    if (end == std::string::npos || name == std::string::npos || name > end)
        return;
    const size_t open = text.find_first_of("\"'", name);
    if (open == std::string::npos || open > end)
        return;
    // The closing quote must be the same kind as the opening one.
    const size_t close = text.find(text[open], open + 1);
    if (close == std::string::npos || close > end)
        return;
    text.replace(open + 1, close - open - 1, "UTF-8");
}

} // namespace

// Only a byte order mark identifies UTF-16 here: FF FE for little-endian and FE FF for big-endian.
// UTF-16 without one is not recognised.
bool isUtf16Text(const void* bytes, size_t size) {
    return size >= 2 &&
           (std::memcmp(bytes, "\xff\xfe", 2) == 0 || std::memcmp(bytes, "\xfe\xff", 2) == 0);
}

std::optional<std::string> utf8FromUtf16Text(const void* bytes, size_t size) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    // An odd length cannot hold whole 16-bit units, so it is refused.
    if (!isUtf16Text(bytes, size) || size % 2 != 0)
        return std::nullopt;
    const bool bigEndian = data[0] == 0xfe;
    auto unitAt = [&](size_t at) {
        return bigEndian ? static_cast<uint32_t>(data[at] << 8 | data[at + 1])
                         : static_cast<uint32_t>(data[at + 1] << 8 | data[at]);
    };
    std::string text;
    // Three bytes are reserved per two input bytes, the most one unit needs. A surrogate pair
    // gives 4 bytes, under the 6 reserved for it.
    text.reserve(size / 2 * 3);
    // Starting at 2 skips the byte order mark, so it is not copied into the UTF-8 text.
    for (size_t at = 2; at < size; at += 2) {
        uint32_t code = unitAt(at);
        // A NUL unit or a low surrogate with no high surrogate before it is refused.
        if (code == 0 || (code >= 0xdc00 && code <= 0xdfff))
            return std::nullopt;
        // A high surrogate must be followed by a low one. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xd800 && code <= 0xdbff) {
            at += 2;
            // A high surrogate at the very end reads as 0, which is refused below.
            const uint32_t low = at < size ? unitAt(at) : 0;
            if (low < 0xdc00 || low > 0xdfff)
                return std::nullopt;
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
        appendUtf8(text, code);
    }
    declareUtf8(text);
    return text;
}

std::string propertyListFault(const void* bytes, size_t size) {
    // The cap is checked before any conversion, which can make the text up to 1.5 times as long.
    if (size > kMaxPropertyListBytes)
        return "larger than " + std::to_string(kMaxPropertyListBytes) + " bytes";
    if (isUtf16Text(bytes, size)) {
        const std::optional<std::string> utf8 = utf8FromUtf16Text(bytes, size);
        if (!utf8)
            return "not valid UTF-16 text";
        // It starts with no byte order mark of UTF-16: this goes no deeper.
        return propertyListFault(utf8->data(), utf8->size());
    }
    if (looksLikeBinaryPropertyList(bytes, size)) {
        if (std::string fault = binaryPropertyListFault(bytes, size); !fault.empty())
            return "binary property list: " + fault;
        return {};
    }
    if (!looksLikeXml(bytes, size))
        return "neither an XML nor a binary property list";
    // Checked before parsing, so a document with an internal subset reaches neither libxml2 nor
    // GNUstep.
    if (declaresItsOwnMarkup(bytes, size))
        return "its document type declares entities of its own, which no property list has";
    if (std::string fault = xmlFault(bytes, size); !fault.empty())
        return fault;
    return {};
}

void* copyForPropertyListReader(const void* bytes, size_t size) {
    // Longer than any keyword the reader looks for.
    constexpr size_t kNuls = 64;
    // The block is zero-filled, so the copy is followed by kNuls zero bytes. With size 0 it still
    // holds those bytes; it is null only when allocation fails.
    void* copy = std::calloc(size + kNuls, 1);
    if (copy != nullptr && size > 0)
        std::memcpy(copy, bytes, size);
    return copy;
}

std::string propertyListFileFault(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    struct stat info;
    // A file that cannot be opened or examined gives a single message naming the path.
    if (!file || stat(path.c_str(), &info) != 0)
        return "cannot read " + path;
    // The stat size is checked before reading, so an oversized file is never loaded into memory.
    // propertyListFault checks the length actually read again.
    if (static_cast<uint64_t>(info.st_size) > kMaxPropertyListBytes)
        return "larger than " + std::to_string(kMaxPropertyListBytes) + " bytes";
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return propertyListFault(contents.data(), contents.size());
}

} // namespace auwrap

Boolean AUWrapCheckPropertyListFile(const char* path, char* errorBuffer, size_t errorBufferSize) {
    std::string contents;
    // A null path gives a fault without touching the file system.
    const std::string fault =
        path != nullptr ? auwrap::propertyListFileFault(path, contents) : "no path given";
    if (errorBuffer != nullptr && errorBufferSize > 0)
        std::snprintf(errorBuffer, errorBufferSize, "%s", fault.c_str());
    return fault.empty();
}

// Null unless the file passes the whole check and starts with a UTF-16 byte order mark. The text
// is converted again here to keep the result, and *size is set only on success.
void* AUWrapCopyUtf16PropertyListFileAsUtf8(const char* path, size_t* size) {
    std::string contents;
    if (path == nullptr || size == nullptr ||
        !auwrap::propertyListFileFault(path, contents).empty() ||
        !auwrap::isUtf16Text(contents.data(), contents.size()))
        return nullptr;
    const std::optional<std::string> utf8 =
        auwrap::utf8FromUtf16Text(contents.data(), contents.size());
    // The padded copy can fail to allocate, in which case the answer is null and *size is left
    // unchanged.
    void* bytes = utf8 ? auwrap::copyForPropertyListReader(utf8->data(), utf8->size()) : nullptr;
    if (bytes == nullptr)
        return nullptr;
    *size = utf8->size();
    return bytes;
}
