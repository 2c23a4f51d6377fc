#include "ComponentManifest.h"

#include "PropertyListGate.h"

#include <AUWrapPlatform/MessageText.h>

#import <Foundation/Foundation.h>

#include <climits>
#include <cstring>
#include <limits>

namespace auwrap {
namespace {

// Four printable ASCII characters, the first in the most significant byte.
std::optional<OSType> fourCharCode(const std::string& text) {
    if (text.size() != 4) {
        return std::nullopt;
    }
    OSType code = 0;
    for (const char c : text) {
        if (c < ' ' || c > '~') {
            return std::nullopt;
        }
        code = (code << 8) | static_cast<UInt8>(c);
    }
    return code;
}

// What a component's Info.plist may hold: far more than any real one does, and little enough
// that a hostile one costs nothing to read and makes no message unreadable.
constexpr NSUInteger kMaxComponents = 256;
constexpr size_t kMaxTextBytes = 1024;

// A property list says what it likes; every value is checked for its kind before use.
// Answers why a string cannot be had for `key`, or nothing when `out` holds it.
std::optional<std::string> readText(NSDictionary* dictionary, const char* key, std::string& out) {
    id value = [dictionary objectForKey:[NSString stringWithUTF8String:key]];
    if (![value isKindOfClass:[NSString class]] || [value length] == 0)
        return std::string("no '") + key + "' string";
    // Text a binary property list holds as UTF-16 may have no UTF-8 form (a lone surrogate).
    const char* bytes = [value UTF8String];
    if (bytes == nullptr)
        return std::string("'") + key + "' is not valid text";
    // A C string would end at an embedded NUL, and mean something else than the file says.
    if (std::strlen(bytes) != [value lengthOfBytesUsingEncoding:NSUTF8StringEncoding])
        return std::string("'") + key + "' holds a NUL character";
    if (std::strlen(bytes) > kMaxTextBytes)
        return std::string("'") + key + "' is longer than " + std::to_string(kMaxTextBytes) +
               " bytes";
    out = bytes;
    return std::nullopt;
}

// Integers only: a real or a boolean is no version.
bool isInteger(id value) {
    return [value isKindOfClass:[NSNumber class]] &&
           std::strchr("sSiIlLqQ", *[value objCType]) != nullptr;
}

class EntryReader {
public:
    EntryReader(id item, size_t index, std::string& error)
        : item_(item), where_("Info.plist: AudioComponents[" + std::to_string(index) + "]"),
          error_(error) {}

    std::optional<ComponentManifestEntry> read() {
        if (![item_ isKindOfClass:[NSDictionary class]]) {
            return fail(" is not a dictionary");
        }
        ComponentManifestEntry entry{};
        if (!readCode("type", entry.description.componentType) ||
            !readCode("subtype", entry.description.componentSubType) ||
            !readCode("manufacturer", entry.description.componentManufacturer) ||
            !readString("name", entry.name) || !readVersion(entry.version) ||
            !readString("factoryFunction", entry.factorySymbol)) {
            return std::nullopt;
        }
        return entry;
    }

private:
    std::nullopt_t fail(const std::string& what) {
        error_ = where_ + what;
        return std::nullopt;
    }

    bool readString(const char* key, std::string& out) {
        if (const std::optional<std::string> fault = readText(item_, key, out)) {
            fail(": " + *fault);
            return false;
        }
        return true;
    }

    bool readCode(const char* key, OSType& out) {
        std::string text;
        if (!readString(key, text)) {
            return false;
        }
        const std::optional<OSType> code = fourCharCode(text);
        if (!code) {
            fail(std::string(": '") + key +
                 "' is not a four-character code: " + quotedForMessage(text));
            return false;
        }
        out = *code;
        return true;
    }

    bool readVersion(UInt32& out) {
        id value = [item_ objectForKey:@"version"];
        const long long number = isInteger(value) ? [value longLongValue] : -1;
        if (number < 0 || number > std::numeric_limits<UInt32>::max()) {
            fail(": no 'version' integer from 0 to 4294967295");
            return false;
        }
        out = static_cast<UInt32>(number);
        return true;
    }

    id item_;
    const std::string where_;
    std::string& error_;
};

// The executable lies in the bundle's own folder: a name with a path in it could reach
// anywhere on the disk.
bool isPlainFileName(const std::string& name) {
    return name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.size() <= NAME_MAX;
}

std::optional<ComponentManifest> readManifest(NSData* data, std::string& error) {
    NSError* parseError = nil;
    id root = nil;
    // GNUstep's reader raises, rather than failing, on some malformed binary lists.
    @try {
        root = [NSPropertyListSerialization propertyListWithData:data
                                                         options:NSPropertyListImmutable
                                                          format:nullptr
                                                           error:&parseError];
    } @catch (NSException* exception) {
        error = "unreadable Info.plist: " + std::string([[exception reason] UTF8String] ?: "");
        return std::nullopt;
    }
    if (![root isKindOfClass:[NSDictionary class]]) {
        const char* reason = parseError != nil ? [[parseError description] UTF8String] : nullptr;
        error = "unreadable Info.plist: " +
                std::string(reason != nullptr ? reason : "not a dictionary");
        return std::nullopt;
    }
    ComponentManifest manifest;
    if (const std::optional<std::string> fault =
            readText(root, "CFBundleExecutable", manifest.executableName)) {
        error = "Info.plist: " + *fault;
        return std::nullopt;
    }
    if (!isPlainFileName(manifest.executableName)) {
        error = "Info.plist: 'CFBundleExecutable' must name a file in the bundle's own folder: " +
                quotedForMessage(manifest.executableName);
        return std::nullopt;
    }
    id items = [root objectForKey:@"AudioComponents"];
    if (![items isKindOfClass:[NSArray class]] || [items count] == 0) {
        error = "Info.plist: no AudioComponents";
        return std::nullopt;
    }
    if ([items count] > kMaxComponents) {
        error = "Info.plist: more than " + std::to_string(kMaxComponents) + " AudioComponents";
        return std::nullopt;
    }
    for (NSUInteger index = 0; index < [items count]; ++index) {
        std::optional<ComponentManifestEntry> entry =
            EntryReader([items objectAtIndex:index], index, error).read();
        if (!entry) {
            return std::nullopt;
        }
        manifest.components.push_back(std::move(*entry));
    }
    return manifest;
}

} // namespace

std::optional<ComponentManifest> readComponentManifestData(const void* bytes, size_t size,
                                                           std::string& error) {
    if (const std::string fault = propertyListFault(bytes, size); !fault.empty()) {
        error = "unreadable Info.plist: " + fault;
        return std::nullopt;
    }
    // GNUstep's reader takes XML in UTF-8 only; the gate above has passed the same UTF-8.
    const std::optional<std::string> utf8 =
        isUtf16Text(bytes, size) ? utf8FromUtf16Text(bytes, size) : std::nullopt;
    if (utf8) {
        bytes = utf8->data();
        size = utf8->size();
    }
    // The caller need not have a pool of its own: everything autoreleased here goes here.
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    void* copy = copyForPropertyListReader(bytes, size);
    if (copy == nullptr) {
        [pool drain];
        error = "unreadable Info.plist: out of memory";
        return std::nullopt;
    }
    std::optional<ComponentManifest> manifest =
        readManifest([NSData dataWithBytesNoCopy:copy length:size freeWhenDone:YES], error);
    [pool drain];
    return manifest;
}

std::optional<ComponentManifest> readComponentManifest(const std::string& infoPlistPath,
                                                       std::string& error) {
    std::string contents;
    if (const std::string fault = propertyListFileFault(infoPlistPath, contents); !fault.empty()) {
        error = "unreadable Info.plist: " + fault;
        return std::nullopt;
    }
    return readComponentManifestData(contents.data(), contents.size(), error);
}

} // namespace auwrap
