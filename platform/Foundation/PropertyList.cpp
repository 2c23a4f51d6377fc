/*
 * Reads XML property lists into Value trees. pugixml parses the text, and readDocument checks for
 * a <plist> root holding exactly one value element. Reader then walks that element recursively: it
 * maps string, integer, true, false, array and dict, and drops real, date and data. The first
 * failure's message is kept in Reader::error and handed to the caller's error string, which may be
 * null. Value::find and findString look keys up in a parsed dictionary.
 */
#include <Foundation/PropertyList.h>

#include <charconv>
#include <filesystem>
#include <pugixml.hpp>

namespace auwrap::plist {

namespace {

// Deeper nesting than any real property list has; a hostile file must not exhaust the
// stack.
constexpr int kMaximumDepth = 256;

// Whitespace-only text is kept when it is an element's only child, so <string>  </string> reads as
// two spaces rather than as empty.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

struct Reader {
    std::string error;

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // Reads the value element `node` into `out`. A kind left unmodelled leaves `out` empty
    // and still succeeds.
    bool read(pugi::xml_node node, int depth, std::optional<Value>& out) {
        // The root value is read at depth 0 and each array or dict level adds one, so a value
        // nested 257 levels down fails.
        if (depth > kMaximumDepth) {
            return fail("nested too deeply");
        }
        const std::string_view name = node.name();
        if (name == "string") {
            out = Value{textOf(node)};
            return true;
        }
        if (name == "integer") {
            return readInteger(node, out);
        }
        // <true/> and <false/> take their value from the element name alone; any content is
        // ignored.
        if (name == "true" || name == "false") {
            out = Value{name == "true"};
            return true;
        }
        if (name == "array") {
            return readArray(node, depth, out);
        }
        if (name == "dict") {
            return readDictionary(node, depth, out);
        }
        if (name == "real" || name == "date" || name == "data") {
            // An empty result is skipped by the enclosing array or dict; as the root value it
            // fails in readDocument.
            out.reset();
            return true;
        }
        return fail("unknown element <" + std::string(name) + ">");
    }

    // Text may come in several pieces (CDATA sections, skipped comments); it is all kept.
    static std::string textOf(pugi::xml_node node) {
        std::string text;
        for (pugi::xml_node child : node.children()) {
            // Other child kinds are passed over, so a<![CDATA[b]]>c reads as abc.
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                text += child.value();
            }
        }
        return text;
    }

    bool readInteger(pugi::xml_node node, std::optional<Value>& out) {
        const std::string text = textOf(node);
        const char* first = text.data();
        const char* last = text.data() + text.size();
        // Spaces, tabs and newlines around the number are trimmed, so a value on its own indented
        // line still reads.
        while (first != last && (*first == ' ' || *first == '\t' || *first == '\n')) {
            ++first;
        }
        while (last != first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\n')) {
            --last;
        }
        std::int64_t number = 0;
        const auto [end, status] = std::from_chars(first, last, number);
        // Empty text, a leading +, digits past the int64 range, and trailing characters such as
        // the x of 0x10 all fail here.
        if (first == last || status != std::errc() || end != last) {
            return fail("not an integer: \"" + text + "\"");
        }
        out = Value{number};
        return true;
    }

    bool readArray(pugi::xml_node node, int depth, std::optional<Value>& out) {
        Array items;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            std::optional<Value> item;
            // The first failure stops the whole read, so error keeps that failure's message.
            if (!read(child, depth + 1, item)) {
                return false;
            }
            if (item) {
                items.push_back(std::move(*item));
            }
        }
        out = Value{std::move(items)};
        return true;
    }

    bool readDictionary(pugi::xml_node node, int depth, std::optional<Value>& out) {
        Dictionary entries;
        // Keys and values must alternate; nextElement skips the text between them.
        pugi::xml_node keyNode = nextElement(node.first_child());
        while (keyNode) {
            if (std::string_view(keyNode.name()) != "key") {
                return fail("<dict> holds <" + std::string(keyNode.name()) +
                            "> where a <key> belongs");
            }
            std::string key = textOf(keyNode);
            // When a <key> follows a <key>, the second one becomes the value, and read fails with
            // unknown element <key>.
            const pugi::xml_node valueNode = nextElement(keyNode.next_sibling());
            if (!valueNode) {
                return fail("<key>" + key + "</key> has no value");
            }
            std::optional<Value> value;
            if (!read(valueNode, depth + 1, value)) {
                return false;
            }
            // A key whose value is of a dropped kind is left out altogether.
            if (value) {
                store(entries, std::move(key), std::move(*value));
            }
            keyNode = nextElement(valueNode.next_sibling());
        }
        out = Value{std::move(entries)};
        return true;
    }

    static pugi::xml_node nextElement(pugi::xml_node node) {
        while (node && node.type() != pugi::node_element) {
            node = node.next_sibling();
        }
        return node;
    }

    // A repeated key overwrites the earlier value in the earlier entry's position; the linear
    // search makes building quadratic in the entry count.
    static void store(Dictionary& entries, std::string key, Value value) {
        for (DictionaryEntry& entry : entries) {
            if (entry.key == key) {
                entry.value = std::move(value);
                return;
            }
        }
        entries.push_back({std::move(key), std::move(value)});
    }
};

std::optional<Value> readDocument(const pugi::xml_document& document,
                                  const pugi::xml_parse_result& parsed, std::string* error) {
    auto failure = [error](std::string message) -> std::optional<Value> {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return std::nullopt;
    };
    if (!parsed) {
        // The offset is the byte position of the parse error reported by pugixml.
        return failure(std::string(parsed.description()) + " at offset " +
                       std::to_string(parsed.offset));
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "plist") {
        return failure("not a property list: the root element is <" + std::string(root.name()) +
                       ">");
    }
    const pugi::xml_node valueNode = Reader::nextElement(root.first_child());
    // Text beside the value is allowed; an empty <plist> or a second value fails.
    if (!valueNode || Reader::nextElement(valueNode.next_sibling())) {
        return failure("<plist> must hold exactly one value");
    }
    Reader reader;
    std::optional<Value> value;
    if (!reader.read(valueNode, 0, value)) {
        return failure(std::move(reader.error));
    }
    if (!value) {
        return failure("the root value is of a kind that is not read");
    }
    return value;
}

} // namespace

// Null for a non-dictionary or a missing key; keys are unique after store, so the first match is
// the only one.
const Value* Value::find(std::string_view key) const {
    const Dictionary* entries = asDictionary();
    if (entries == nullptr) {
        return nullptr;
    }
    for (const DictionaryEntry& entry : *entries) {
        if (entry.key == key) {
            return &entry.value;
        }
    }
    return nullptr;
}

// Null also when the value under key is not a string.
const std::string* Value::findString(std::string_view key) const {
    const Value* value = find(key);
    return value != nullptr ? value->asString() : nullptr;
}

std::optional<Value> parsePropertyList(std::string_view xml, std::string* error) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), kParseOptions);
    return readDocument(document, parsed, error);
}

std::optional<Value> readPropertyListFile(const std::string& path, std::string* error) {
    // The XML reader sizes its buffer from the file's length, which a folder does not have.
    std::error_code ignored;
    // The error_code overload does not throw. A missing path, a folder or a failed status check
    // all end here, and symbolic links are followed.
    if (!std::filesystem::is_regular_file(path, ignored)) {
        if (error != nullptr) {
            *error = "no file at " + path;
        }
        return std::nullopt;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str(), kParseOptions);
    return readDocument(document, parsed, error);
}

} // namespace auwrap::plist
