// Reads arbitrary bytes as a property list and holds the reader to what it promises:
// the answer does not depend on whether the caller asks for the reason of a failure, a
// failure gives one, a dictionary keeps each key once, nothing is read past the nesting
// limit and the limit sits exactly where it should, and a value that was read, written back
// as a plain property list, reads back the same.
#include "FuzzSupport.h"

#include <Foundation/PropertyList.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

using auwrap::fuzz::escapedXml;
using auwrap::fuzz::require;
using auwrap::plist::Array;
using auwrap::plist::Dictionary;
using auwrap::plist::DictionaryEntry;
using auwrap::plist::parsePropertyList;
using auwrap::plist::Value;

// The root value and the 256 levels of containers the reader accepts below it. Keep in step
// with the reader's limit: the seed nested exactly this deep fails first when they part.
constexpr int kDeepestLevel = 257;

// A scalar or an empty container is one level; a container is one more than its deepest
// element.
int levels(const Value& value) {
    int deepest = 0;
    if (const Array* items = value.asArray()) {
        for (const Value& item : *items) {
            deepest = std::max(deepest, levels(item));
        }
    } else if (const Dictionary* entries = value.asDictionary()) {
        for (const DictionaryEntry& entry : *entries) {
            deepest = std::max(deepest, levels(entry.value));
        }
    }
    return deepest + 1;
}

bool keysAreUnique(const Value& value) {
    if (const Array* items = value.asArray()) {
        return std::all_of(items->begin(), items->end(), keysAreUnique);
    }
    if (const Dictionary* entries = value.asDictionary()) {
        std::set<std::string_view> keys;
        for (const DictionaryEntry& entry : *entries) {
            if (!keys.insert(entry.key).second || !keysAreUnique(entry.value)) {
                return false;
            }
        }
    }
    return true;
}

// One spelling per value, so that two values are equal exactly when their spellings are.
void write(const Value& value, std::string& xml) {
    if (const std::string* text = value.asString()) {
        xml += "<string>" + escapedXml(*text) + "</string>";
    } else if (const std::int64_t* number = value.asInteger()) {
        xml += "<integer>" + std::to_string(*number) + "</integer>";
    } else if (const bool* flag = value.asBoolean()) {
        xml += *flag ? "<true/>" : "<false/>";
    } else if (const Array* items = value.asArray()) {
        xml += "<array>";
        for (const Value& item : *items) {
            write(item, xml);
        }
        xml += "</array>";
    } else if (const Dictionary* entries = value.asDictionary()) {
        xml += "<dict>";
        for (const DictionaryEntry& entry : *entries) {
            xml += "<key>" + escapedXml(entry.key) + "</key>";
            write(entry.value, xml);
        }
        xml += "</dict>";
    }
}

std::string written(const Value& value) {
    std::string xml;
    write(value, xml);
    return xml;
}

// A property list whose root is `body` inside `arrays` arrays.
std::string propertyList(const std::string& body, int arrays = 0) {
    std::string xml = "<plist version=\"1.0\">";
    for (int i = 0; i < arrays; ++i) {
        xml += "<array>";
    }
    xml += body;
    for (int i = 0; i < arrays; ++i) {
        xml += "</array>";
    }
    return xml + "</plist>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<Value> value = parsePropertyList(xml, &error);
    require(parsePropertyList(xml).has_value() == value.has_value(),
            "the answer does not depend on asking for the reason of a failure");
    if (!value) {
        require(!error.empty(), "a failure says why");
        return 0;
    }
    const int depth = levels(*value);
    require(depth <= kDeepestLevel, "nothing is read past the nesting limit");
    require(keysAreUnique(*value), "a dictionary holds each key once");

    const std::string body = written(*value);
    const std::optional<Value> reread = parsePropertyList(propertyList(body));
    require(reread.has_value(), "a value written back reads again");
    require(written(*reread) == body, "a value written back reads the same");

    require(parsePropertyList(propertyList(body, kDeepestLevel - depth)).has_value(),
            "a value nested down to the limit reads");
    error.clear();
    require(!parsePropertyList(propertyList(body, kDeepestLevel - depth + 1), &error) &&
                !error.empty(),
            "a value nested one level past the limit fails, saying why");
    return 0;
}
