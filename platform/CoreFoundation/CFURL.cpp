// File URLs: a path and whether it names a directory.
#include "CFObjectInternal.h"

#include <CoreFoundation/CFURL.h>

#include <cstring>
#include <string>

struct __CFURL {
    auwrap::cf::CFObjectHeader header;
    std::string path;
    bool isDirectory;
};

namespace {

using namespace auwrap::cf;

void finalizeURL(CFTypeRef object) {
    delete static_cast<const __CFURL*>(object);
}

bool equalURLs(CFTypeRef a, CFTypeRef b) {
    const auto* first = static_cast<const __CFURL*>(a);
    const auto* second = static_cast<const __CFURL*>(b);
    return first->isDirectory == second->isDirectory && first->path == second->path;
}

const CFClass kURLClass = {"CFURL", kCFURLTypeID, finalizeURL, equalURLs};

/// "/a/b/" and "/a/b" name one place; the file system form carries no trailing slash, so
/// the two compare equal and print alike. The root keeps its one slash.
std::string withoutTrailingSlashes(const char* bytes, size_t length) {
    while (length > 1 && bytes[length - 1] == '/')
        --length;
    return std::string(bytes, length);
}

} // namespace

CFTypeID CFURLGetTypeID(void) {
    return kCFURLTypeID;
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* path, CFIndex length,
                                                 Boolean isDirectory) {
    if (path == nullptr || length <= 0)
        return nullptr;
    const auto* bytes = reinterpret_cast<const char*>(path);
    const auto size = static_cast<size_t>(length);
    // No file system path holds a NUL; one here would silently cut the path short later.
    if (std::memchr(bytes, '\0', size) != nullptr)
        return nullptr;
    return new __CFURL{CFObjectHeader(kURLClass), withoutTrailingSlashes(bytes, size),
                       isDirectory != 0};
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer,
                                         CFIndex maxBufferLength) {
    if (buffer == nullptr || maxBufferLength <= 0)
        return false;
    buffer[0] = '\0';
    const auto* object = cast<const __CFURL>(url, kCFURLTypeID);
    if (object == nullptr || object->path.size() >= static_cast<size_t>(maxBufferLength))
        return false;
    std::memcpy(buffer, object->path.c_str(), object->path.size() + 1);
    return true;
}
