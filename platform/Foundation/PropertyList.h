// Internal: reads XML property lists (Info.plist) into a small tree of values.
//
// Plain C++, no Objective-C, so that every part of the platform can use it. Modelled
// kinds: <string>, <integer>, <true/>, <false/>, <array> and <dict>. Entries of the kinds
// left unmodelled (<real>, <date>, <data>) are skipped inside arrays and dictionaries;
// any other element makes the list unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace auwrap::plist {

struct Value;
struct DictionaryEntry;
using Array = std::vector<Value>;
/// Entries in file order. A key given twice keeps its last value.
using Dictionary = std::vector<DictionaryEntry>;

struct Value {
    std::variant<std::string, std::int64_t, bool, Array, Dictionary> content;

    const std::string* asString() const { return std::get_if<std::string>(&content); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&content); }
    const bool* asBoolean() const { return std::get_if<bool>(&content); }
    const Array* asArray() const { return std::get_if<Array>(&content); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&content); }

    /// The value under `key` when this is a dictionary that has it; null otherwise.
    const Value* find(std::string_view key) const;
    /// The string under `key`; null when there is none or it is not a string.
    const std::string* findString(std::string_view key) const;
};

struct DictionaryEntry {
    std::string key;
    Value value;
};

/// The root value of the <plist> document in `xml`. On failure answers nothing and, when
/// `error` is given, says why there.
std::optional<Value> parsePropertyList(std::string_view xml, std::string* error = nullptr);
/// The same for the file at `path`; a file that cannot be read is a failure too.
std::optional<Value> readPropertyListFile(const std::string& path, std::string* error = nullptr);

} // namespace auwrap::plist
