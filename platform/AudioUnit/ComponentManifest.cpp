/*
 * Turns an Info.plist into a ComponentManifest. The file is parsed by plist::readPropertyListFile,
 * and its root must give a non-empty CFBundleExecutable string and a non-empty AudioComponents
 * array. Each array item is then read by its own EntryReader. Every reader stops at the first
 * fault and writes one line naming it into the caller's error string, so the caller gets either a
 * whole manifest or nothing.
 */
#include "ComponentManifest.h"

#include <Foundation/PropertyList.h>

#include <limits>

namespace auwrap {
namespace {

// Four printable ASCII characters, the first in the most significant byte.
std::optional<OSType> fourCharCode(const std::string& text) {
    // Exactly four characters are accepted. For example, "aufx" packs to 0x61756678, with 'a' in
    // the top byte.
    if (text.size() != 4) {
        return std::nullopt;
    }
    OSType code = 0;
    for (const char c : text) {
        // Only 0x20 to 0x7E passes, so a byte above 0x7F also fails here where char is signed,
        // because it is then negative.
        if (c < ' ' || c > '~') {
            return std::nullopt;
        }
        // Each step shifts the earlier characters up one byte, so after four steps the first
        // character sits in bits 24 to 31.
        code = (code << 8) | static_cast<UInt8>(c);
    }
    return code;
}

// Reads one AudioComponents item. It holds references to the item and to the caller's error
// string, so it must not outlive either. Its where_ prefix places each fault, as in "Info.plist:
// AudioComponents[2]: no 'name' string".
class EntryReader {
public:
    EntryReader(const plist::Value& item, size_t index, std::string& error)
        : item_(item), where_("Info.plist: AudioComponents[" + std::to_string(index) + "]"),
          error_(error) {}

    std::optional<ComponentManifestEntry> read() {
        if (item_.asDictionary() == nullptr) {
            return fail(" is not a dictionary");
        }
        ComponentManifestEntry entry{};
        // The || chain stops at the first field that fails, so error names only the earliest bad
        // field, in this order.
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
    // Returning nullopt_t lets read() return the result directly as an empty optional; the bool
    // readers call it only to set the error.
    std::nullopt_t fail(const std::string& what) {
        error_ = where_ + what;
        return std::nullopt;
    }

    bool readString(const char* key, std::string& out) {
        const std::string* text = item_.findString(key);
        // An empty string counts as missing.
        if (text == nullptr || text->empty()) {
            fail(std::string(": no '") + key + "' string");
            return false;
        }
        out = *text;
        return true;
    }

    // A missing code is reported by readString as a missing string. A present but malformed code
    // is quoted back in the message.
    bool readCode(const char* key, OSType& out) {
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

    bool readVersion(UInt32& out) {
        const plist::Value* value = item_.find("version");
        // A missing key and a value that gives no integer both leave number null and fail the same
        // way.
        const std::int64_t* number = value != nullptr ? value->asInteger() : nullptr;
        // The range is checked before the cast, so -1 or 4294967296 is refused rather than
        // wrapped.
        if (number == nullptr || *number < 0 || *number > std::numeric_limits<UInt32>::max()) {
            fail(": no 'version' integer from 0 to 4294967295");
            return false;
        }
        out = static_cast<UInt32>(*number);
        return true;
    }

    const plist::Value& item_;
    const std::string where_;
    std::string& error_;
};

} // namespace

std::optional<ComponentManifest> readComponentManifest(const std::string& infoPlistPath,
                                                       std::string& error) {
    std::string parseError;
    const std::optional<plist::Value> root =
        plist::readPropertyListFile(infoPlistPath, &parseError);
    if (!root) {
        error = "unreadable Info.plist: " + parseError;
        return std::nullopt;
    }
    ComponentManifest manifest;
    const std::string* executable = root->findString("CFBundleExecutable");
    if (executable == nullptr || executable->empty()) {
        error = "Info.plist: no 'CFBundleExecutable' string";
        return std::nullopt;
    }
    manifest.executableName = *executable;
    const plist::Value* list = root->find("AudioComponents");
    const plist::Array* items = list != nullptr ? list->asArray() : nullptr;
    // An empty array is a fault too, which keeps ComponentManifest::components non-empty, as its
    // header promises.
    if (items == nullptr || items->empty()) {
        error = "Info.plist: no AudioComponents";
        return std::nullopt;
    }
    for (size_t index = 0; index < items->size(); ++index) {
        // Each reader writes straight into the caller's error. The loop returns at the first bad
        // item, so no manifest with only some of its entries is returned.
        std::optional<ComponentManifestEntry> entry =
            EntryReader((*items)[index], index, error).read();
        if (!entry) {
            return std::nullopt;
        }
        manifest.components.push_back(std::move(*entry));
    }
    return manifest;
}

} // namespace auwrap
