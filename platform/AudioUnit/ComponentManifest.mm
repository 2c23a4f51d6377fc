#include "ComponentManifest.h"

#import <Foundation/Foundation.h>

#include <cstring>
#include <limits>

namespace auwrap {
namespace {

// Four printable ASCII characters, the first in the most significant byte.
std::optional<OSType> fourCharCode(const std::string &text) {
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

// A property list says what it likes; every value is checked for its kind before use.
NSString *stringFor(NSDictionary *dictionary, const char *key) {
    id value = [dictionary objectForKey:[NSString stringWithUTF8String:key]];
    return [value isKindOfClass:[NSString class]] && [value length] > 0 ? value : nil;
}

// Integers only: a real or a boolean is no version.
bool isInteger(id value) {
    return [value isKindOfClass:[NSNumber class]] &&
           std::strchr("sSiIlLqQ", *[value objCType]) != nullptr;
}

class EntryReader {
  public:
    EntryReader(id item, size_t index, std::string &error)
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
    std::nullopt_t fail(const std::string &what) {
        error_ = where_ + what;
        return std::nullopt;
    }

    bool readString(const char *key, std::string &out) {
        NSString *text = stringFor(item_, key);
        if (text == nil) {
            fail(std::string(": no '") + key + "' string");
            return false;
        }
        out = [text UTF8String];
        return true;
    }

    bool readCode(const char *key, OSType &out) {
        std::string text;
        if (!readString(key, text)) {
            return false;
        }
        const std::optional<OSType> code = fourCharCode(text);
        if (!code) {
            fail(std::string(": '") + key + "' is not a four-character code: \"" + text + "\"");
            return false;
        }
        out = *code;
        return true;
    }

    bool readVersion(UInt32 &out) {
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
    std::string &error_;
};

std::optional<ComponentManifest> readManifest(const std::string &path, std::string &error) {
    NSString *file = [NSString stringWithUTF8String:path.c_str()];
    NSData *data = file != nil ? [NSData dataWithContentsOfFile:file] : nil;
    if (data == nil) {
        error = "unreadable Info.plist: cannot read " + path;
        return std::nullopt;
    }
    NSError *parseError = nil;
    id root = [NSPropertyListSerialization propertyListWithData:data
                                                        options:NSPropertyListImmutable
                                                         format:nullptr
                                                          error:&parseError];
    if (![root isKindOfClass:[NSDictionary class]]) {
        const char *reason = parseError != nil ? [[parseError description] UTF8String] : nullptr;
        error = "unreadable Info.plist: " +
                std::string(reason != nullptr ? reason : "not a dictionary");
        return std::nullopt;
    }
    ComponentManifest manifest;
    NSString *executable = stringFor(root, "CFBundleExecutable");
    if (executable == nil) {
        error = "Info.plist: no 'CFBundleExecutable' string";
        return std::nullopt;
    }
    manifest.executableName = [executable UTF8String];
    id items = [root objectForKey:@"AudioComponents"];
    if (![items isKindOfClass:[NSArray class]] || [items count] == 0) {
        error = "Info.plist: no AudioComponents";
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

std::optional<ComponentManifest> readComponentManifest(const std::string &infoPlistPath,
                                                       std::string &error) {
    // The caller need not have a pool of its own: everything autoreleased here goes here.
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    std::optional<ComponentManifest> manifest = readManifest(infoPlistPath, error);
    [pool drain];
    return manifest;
}

} // namespace auwrap
