// Immutable UTF-8 strings, made at run time or laid down by the compiler (CFSTR).
#include "CFStringInternal.h"
#include "Utf8.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Marks CFSTR literals: clang points their class word here. Only the address is used.
int __CFConstantStringClassReference[12];

namespace auwrap::cf {

namespace {

// clang flags a literal whose text it stored as UTF-16 (any non-ASCII text) with this value;
// plain ASCII literals carry 0x7c8 and point at their bytes as they are.
constexpr uint32_t kWideLiteralFlags = 0x7d0;

void finalizeString(CFTypeRef object) {
    auto* string = static_cast<__CFString*>(const_cast<void*>(object));
    string->~__CFString();
    std::free(string);
}

bool equalStrings(CFTypeRef a, CFTypeRef b) {
    return utf8Of(static_cast<CFStringRef>(a)) == utf8Of(static_cast<CFStringRef>(b));
}

} // namespace

const CFClass kStringClass = {"CFString", kCFStringTypeID, finalizeString, equalStrings};

bool isString(CFTypeRef object) {
    return classOf(object) == &kStringClass;
}

bool isConstantString(CFTypeRef object) {
    return object != nullptr &&
           static_cast<const CFObjectHeader*>(object)->isa == __CFConstantStringClassReference;
}

std::string_view utf8Of(CFStringRef string) {
    if (!isString(string))
        return {};
    if (isConstantString(string) && string->header.flags == kWideLiteralFlags)
        return utf8OfWideLiteral(string);
    return {string->bytes, static_cast<size_t>(string->length)};
}

} // namespace auwrap::cf

using namespace auwrap::cf;

CFTypeID CFStringGetTypeID(void) {
    return kCFStringTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (text == nullptr || encoding != kCFStringEncodingUTF8)
        return nullptr;
    const std::string_view contents(text);
    if (!isValidUtf8(contents))
        return nullptr;
    // One block holds the object and its bytes: one allocation, one free.
    void* memory = std::malloc(sizeof(__CFString) + contents.size() + 1);
    if (memory == nullptr)
        return nullptr;
    char* bytes = static_cast<char*>(memory) + sizeof(__CFString);
    std::memcpy(bytes, contents.data(), contents.size());
    bytes[contents.size()] = '\0';
    return new (memory)
        __CFString{CFObjectHeader(kStringClass), bytes, static_cast<CFIndex>(contents.size())};
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    if (buffer == nullptr || bufferSize <= 0)
        return false;
    // A caller that ignores the result still finds a terminated (empty) string.
    buffer[0] = '\0';
    if (encoding != kCFStringEncodingUTF8 || !isString(string))
        return false;
    const std::string_view utf8 = utf8Of(string);
    if (utf8.size() >= static_cast<size_t>(bufferSize))
        return false;
    std::memcpy(buffer, utf8.data(), utf8.size());
    buffer[utf8.size()] = '\0';
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding) {
    if (encoding != kCFStringEncodingUTF8 || !isString(string))
        return nullptr;
    return utf8Of(string).data();
}

CFIndex CFStringGetLength(CFStringRef string) {
    return static_cast<CFIndex>(utf8Of(string).size());
}
