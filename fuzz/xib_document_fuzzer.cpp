// Reads arbitrary bytes as an interface file and holds the reader to what it promises: the
// answer does not depend on whether the caller asks for the reason of a failure, a failure
// gives one, every view has an id of its own and a finite frame, every outlet names its
// property and destination, and a description that was read, written back as a plain
// interface file, reads back the same.
//
// Outlet destinations are deliberately not checked against the views: the reader leaves
// that to nib loading, which reports a dangling outlet itself.
#include "FuzzSupport.h"

#include <AppKit/XibDocument.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

using auwrap::parseXibDocument;
using auwrap::XibDocument;
using auwrap::XibOutlet;
using auwrap::XibView;
using auwrap::fuzz::escapedXml;
using auwrap::fuzz::require;

bool isFinite(const NSRect& frame) {
    return std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) &&
           std::isfinite(frame.size.width) && std::isfinite(frame.size.height);
}

// The shortest spelling that reads back as the same number, sign of zero included.
std::string number(CGFloat value) {
    char digits[64];
    const auto [end, status] = std::to_chars(digits, digits + sizeof digits, value);
    require(status == std::errc(), "a finite number has a spelling");
    return std::string(digits, end);
}

std::string attribute(const char* name, std::string_view value) {
    return std::string(" ") + name + "=\"" + escapedXml(value) + "\"";
}

// One spelling per description, so that two descriptions are equal exactly when their
// spellings are.
std::string written(const XibDocument& document) {
    std::string xml = "<document><objects><customObject id=\"-2\"><connections>";
    for (const XibOutlet& outlet : document.ownerOutlets) {
        xml += "<outlet" + attribute("property", outlet.property) +
               attribute("destination", outlet.destination) + "/>";
    }
    xml += "</connections></customObject>";
    for (const XibView& view : document.views) {
        const NSRect& frame = view.frame;
        xml += "<customView" + attribute("id", view.id) + attribute("customClass", view.className) +
               "><rect key=\"frame\"" + attribute("x", number(frame.origin.x)) +
               attribute("y", number(frame.origin.y)) +
               attribute("width", number(frame.size.width)) +
               attribute("height", number(frame.size.height)) + "/></customView>";
    }
    return xml + "</objects></document>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<XibDocument> document = parseXibDocument(xml, &error);
    require(parseXibDocument(xml).has_value() == document.has_value(),
            "the answer does not depend on asking for the reason of a failure");
    if (!document) {
        require(!error.empty(), "a failure says why");
        return 0;
    }
    std::set<std::string_view> ids;
    for (const XibView& view : document->views) {
        require(!view.id.empty(), "every view has an id");
        require(ids.insert(view.id).second, "no two views share an id");
        require(isFinite(view.frame), "every frame is made of finite numbers");
    }
    for (const XibOutlet& outlet : document->ownerOutlets) {
        require(!outlet.property.empty() && !outlet.destination.empty(),
                "every outlet names its property and its destination");
    }

    const std::string spelling = written(*document);
    const std::optional<XibDocument> reread = parseXibDocument(spelling);
    require(reread.has_value(), "a description written back reads again");
    require(written(*reread) == spelling, "a description written back reads the same");
    return 0;
}
