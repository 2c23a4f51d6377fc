#include "XibDocument.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <pugixml.hpp>
#include <set>

namespace auwrap {

namespace {

constexpr std::string_view kOwnerId = "-2";

class XibReader {
public:
    explicit XibReader(std::string* error) : error_(error) {}

    std::optional<XibDocument> read(const pugi::xml_document& document,
                                    const pugi::xml_parse_result& parsed) {
        if (!parsed) {
            return fail(std::string(parsed.description()) + " at offset " +
                        std::to_string(parsed.offset));
        }
        const pugi::xml_node root = document.document_element();
        if (std::string_view(root.name()) != "document") {
            return fail("the root element is <" + std::string(root.name()) + ">, not <document>");
        }
        const pugi::xml_node objects = root.child("objects");
        if (!objects) {
            return fail("<document> has no <objects>");
        }
        XibDocument description;
        std::set<std::string, std::less<>> ids;
        for (pugi::xml_node object : objects.children()) {
            if (object.type() != pugi::node_element) {
                continue;
            }
            if (object.attribute("id").value() == kOwnerId) {
                if (!readOwnerOutlets(object, description.ownerOutlets)) {
                    return std::nullopt;
                }
            } else if (std::string_view(object.name()) == "customView") {
                if (!readView(object, ids, description.views)) {
                    return std::nullopt;
                }
            }
        }
        return description;
    }

private:
    std::nullopt_t fail(std::string message) {
        if (error_ != nullptr) {
            *error_ = std::move(message);
        }
        return std::nullopt;
    }

    bool readOwnerOutlets(pugi::xml_node owner, std::vector<XibOutlet>& outlets) {
        for (pugi::xml_node outlet : owner.child("connections").children("outlet")) {
            const pugi::xml_attribute property = outlet.attribute("property");
            const pugi::xml_attribute destination = outlet.attribute("destination");
            if (!property || !destination || *property.value() == '\0' ||
                *destination.value() == '\0') {
                fail("an outlet of the File's Owner lacks its property or destination");
                return false;
            }
            outlets.push_back({property.value(), destination.value()});
        }
        return true;
    }

    bool readView(pugi::xml_node view, std::set<std::string, std::less<>>& ids,
                  std::vector<XibView>& views) {
        const std::string_view id = view.attribute("id").value();
        if (id.empty()) {
            fail("a <customView> has no id");
            return false;
        }
        if (!ids.emplace(id).second) {
            fail("the id \"" + std::string(id) + "\" is used twice");
            return false;
        }
        XibView description{std::string(id), view.attribute("customClass").as_string("NSView"),
                            NSRect{}};
        const pugi::xml_node frame = view.find_child_by_attribute("rect", "key", "frame");
        if (frame) {
            NSRect& rect = description.frame;
            if (!readNumber(frame, "x", rect.origin.x) || !readNumber(frame, "y", rect.origin.y) ||
                !readNumber(frame, "width", rect.size.width) ||
                !readNumber(frame, "height", rect.size.height)) {
                return false;
            }
        }
        views.push_back(std::move(description));
        return true;
    }

    // An absent attribute is zero; one that is present must be a number.
    bool readNumber(pugi::xml_node rect, const char* name, CGFloat& number) {
        const pugi::xml_attribute attribute = rect.attribute(name);
        if (!attribute) {
            number = 0;
            return true;
        }
        const std::string_view text = attribute.value();
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || status != std::errc() || end != text.data() + text.size() ||
            !std::isfinite(number)) {
            fail("the frame's " + std::string(name) + " is not a number: \"" + std::string(text) +
                 "\"");
            return false;
        }
        return true;
    }

    std::string* error_;
};

} // namespace

std::optional<XibDocument> parseXibDocument(std::string_view xml, std::string* error) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    return XibReader(error).read(document, parsed);
}

std::optional<XibDocument> readXibDocument(const std::string& path, std::string* error) {
    // The XML reader sizes its buffer from the file's length, which a folder does not have.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        if (error != nullptr) {
            *error = "no file at " + path;
        }
        return std::nullopt;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    return XibReader(error).read(document, parsed);
}

} // namespace auwrap
