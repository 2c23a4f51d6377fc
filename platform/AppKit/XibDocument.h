// Internal: reads the Interface Builder XML subset that nib loading understands, into a
// plain description. Plain C++ and free of the runtime, so that it can be fuzzed alone.
//
// Understood: <document><objects> holding the File's Owner placeholder (id "-2") with
// <connections><outlet property= destination=/>, and <customView id= customClass=> with
// <rect key="frame" x= y= width= height=/>. Other placeholders (-1 First Responder,
// -3 Application), other elements and views nested inside views are not read.
#pragma once

#include <Foundation/NSGeometry.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auwrap {

struct XibView {
    std::string id;
    std::string className; ///< "NSView" when the file names no custom class
    NSRect frame;          ///< zero when the file gives none
};

struct XibOutlet {
    std::string property;    ///< the owner's instance variable
    std::string destination; ///< an object id; not checked against the file's objects here
};

struct XibDocument {
    std::vector<XibView> views;          ///< in file order
    std::vector<XibOutlet> ownerOutlets; ///< in file order
};

/// The description of `xml`. Fails for malformed XML, a root other than <document>, no
/// <objects>, a view without an id or with an id used twice, frame numbers that are no
/// numbers, or an outlet missing its property or destination. On failure `error`, when
/// given, says why.
std::optional<XibDocument> parseXibDocument(std::string_view xml, std::string *error = nullptr);
/// The same for the file at `path`.
std::optional<XibDocument> readXibDocument(const std::string &path, std::string *error = nullptr);

} // namespace auwrap
