#include "PropertyListGate.h"

#include "BinaryPropertyListCheck.h"

#include <AUWrapPlatform/PropertyListCheck.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace auwrap {
namespace {

// After an optional byte order mark and white space, markup.
bool looksLikeXml(const void* bytes, size_t size) {
    const auto* text = static_cast<const unsigned char*>(bytes);
    size_t at = size >= 3 && std::memcmp(text, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    while (at < size &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at < size && text[at] == '<';
}

} // namespace

std::string propertyListFault(const void* bytes, size_t size) {
    if (size > kMaxPropertyListBytes)
        return "larger than " + std::to_string(kMaxPropertyListBytes) + " bytes";
    if (looksLikeBinaryPropertyList(bytes, size)) {
        if (std::string fault = binaryPropertyListFault(bytes, size); !fault.empty())
            return "binary property list: " + fault;
        return {};
    }
    if (!looksLikeXml(bytes, size))
        return "neither an XML nor a binary property list";
    return {};
}

std::string propertyListFileFault(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    struct stat info;
    if (!file || stat(path.c_str(), &info) != 0)
        return "cannot read " + path;
    if (static_cast<uint64_t>(info.st_size) > kMaxPropertyListBytes)
        return "larger than " + std::to_string(kMaxPropertyListBytes) + " bytes";
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return propertyListFault(contents.data(), contents.size());
}

} // namespace auwrap

Boolean AUWrapCheckPropertyListFile(const char* path, char* errorBuffer, size_t errorBufferSize) {
    std::string contents;
    const std::string fault =
        path != nullptr ? auwrap::propertyListFileFault(path, contents) : "no path given";
    if (errorBuffer != nullptr && errorBufferSize > 0)
        std::snprintf(errorBuffer, errorBufferSize, "%s", fault.c_str());
    return fault.empty();
}
