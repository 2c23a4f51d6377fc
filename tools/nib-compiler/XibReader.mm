#include "XibReader.h"

#import <AppKit/NSView.h>
#import <Foundation/Foundation.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

std::string text(NSString* string) {
    return string != nil ? std::string([string UTF8String]) : std::string();
}

std::string attribute(NSXMLElement* element, NSString* name) {
    return text([[element attributeForName:name] stringValue]);
}

std::string describe(NSXMLElement* element) {
    const std::string identifier = attribute(element, @"id");
    return "<" + text([element name]) + (identifier.empty() ? "" : " id=\"" + identifier + "\"") +
           ">";
}

NSArray* childElements(NSXMLElement* element) {
    NSMutableArray* elements = [NSMutableArray array];
    for (NSXMLNode* child in [element children])
        if ([child kind] == NSXMLElementKind)
            [elements addObject:child];
    return elements;
}

class Reader {
public:
    explicit Reader(InterfaceDocument& document) : document(document) {}

    bool readRoot(NSXMLElement* root) {
        if (![[root name] isEqualToString:@"document"] ||
            attribute(root, @"type") != "com.apple.InterfaceBuilder3.Cocoa.XIB")
            return fail("not a Cocoa interface document (a <document> of type "
                        "com.apple.InterfaceBuilder3.Cocoa.XIB)");
        int objectLists = 0;
        for (NSXMLElement* child in childElements(root)) {
            if ([[child name] isEqualToString:@"dependencies"])
                continue; // which tools wrote the document: nothing the nib needs
            if (![[child name] isEqualToString:@"objects"])
                return unsupported(child, "the document");
            if (++objectLists > 1)
                return fail("more than one <objects>");
            if (!readObjects(child))
                return false;
        }
        if (objectLists == 0)
            return fail("no <objects>");
        return checkOutlets();
    }

    std::string error;

private:
    bool fail(const std::string& message) {
        error = message;
        return false;
    }

    bool unsupported(NSXMLElement* element, const std::string& where) {
        return fail(describe(element) + " in " + where + " is not supported");
    }

    bool claim(NSXMLElement* element, std::string& identifier) {
        identifier = attribute(element, @"id");
        if (identifier.empty())
            return fail(describe(element) + " has no id");
        // The archive names its objects in a table where GNUstep's own entries start with
        // "NS"; an object of ours by such a name would stand in for one of them.
        if (identifier.rfind("NS", 0) == 0)
            return fail(describe(element) + ": ids starting with \"NS\" are reserved");
        if (!identifiers.insert(identifier).second)
            return fail(describe(element) + ": the id is used twice");
        return true;
    }

    bool readObjects(NSXMLElement* objects) {
        for (NSXMLElement* child in childElements(objects)) {
            NSString* name = [child name];
            if ([name isEqualToString:@"customObject"]) {
                if (!readPlaceholder(child))
                    return false;
            } else if ([name isEqualToString:@"customView"]) {
                if (!readView(child))
                    return false;
            } else {
                return unsupported(child, "<objects>");
            }
        }
        return true;
    }

    // The file's owner is the caller's object; the first responder and the application
    // stand for objects of the running program. Only the owner is carried: a nib of a view
    // bundle names neither of the others, and an application fetched for a placeholder would
    // start one, display and all, inside the host.
    bool readPlaceholder(NSXMLElement* element) {
        std::string identifier;
        if (!claim(element, identifier))
            return false;
        const bool owner = identifier == InterfaceDocument::kOwner;
        if (!owner && identifier != "-1" && identifier != "-3")
            return fail(describe(element) +
                        ": only the placeholders (file's owner, first responder, "
                        "application) are supported as objects");
        for (NSXMLElement* child in childElements(element)) {
            if (![[child name] isEqualToString:@"connections"])
                return unsupported(child, describe(element));
            if (!owner)
                return fail(describe(element) + ": connections of this placeholder are "
                                                "not supported");
            if (!readConnections(child, identifier))
                return false;
        }
        if (!owner)
            placeholdersLeftOut.insert(identifier);
        return true;
    }

    bool readView(NSXMLElement* element) {
        InterfaceView view;
        if (!claim(element, view.identifier))
            return false;
        view.className = attribute(element, @"customClass");
        if (view.className.empty())
            view.className = "NSView";
        for (NSXMLElement* child in childElements(element)) {
            NSString* name = [child name];
            const std::string key = attribute(child, @"key");
            if ([name isEqualToString:@"rect"] && key == "frame") {
                if (!readFrame(child, view))
                    return false;
            } else if ([name isEqualToString:@"autoresizingMask"] && key == "autoresizingMask") {
                if (!readMask(child, view))
                    return false;
            } else if ([name isEqualToString:@"connections"]) {
                if (!readConnections(child, view.identifier))
                    return false;
            } else {
                return unsupported(child, describe(element));
            }
        }
        document.views.push_back(view);
        return true;
    }

    bool readNumber(NSXMLElement* element, NSString* name, double& value) {
        const std::string digits = attribute(element, name);
        if (digits.empty())
            return true; // absent: zero, as Interface Builder leaves it out
        char* end = nullptr;
        value = std::strtod(digits.c_str(), &end);
        if (*end != '\0' || !std::isfinite(value))
            return fail(describe(element) + ": " + text(name) + "=\"" + digits +
                        "\" is not a number");
        return true;
    }

    bool readFrame(NSXMLElement* rect, InterfaceView& view) {
        for (NSXMLNode* item in [rect attributes]) {
            NSString* name = [item name];
            if (![name isEqualToString:@"key"] && ![name isEqualToString:@"x"] &&
                ![name isEqualToString:@"y"] && ![name isEqualToString:@"width"] &&
                ![name isEqualToString:@"height"])
                return fail("<rect key=\"frame\"> of " + view.identifier + ": " + text(name) +
                            " is not supported");
        }
        return readNumber(rect, @"x", view.x) && readNumber(rect, @"y", view.y) &&
               readNumber(rect, @"width", view.width) && readNumber(rect, @"height", view.height);
    }

    bool readMask(NSXMLElement* mask, InterfaceView& view) {
        struct Flag {
            NSString* name;
            unsigned bit;
        };
        const Flag flags[] = {
            {@"flexibleMinX", NSViewMinXMargin},     {@"widthSizable", NSViewWidthSizable},
            {@"flexibleMaxX", NSViewMaxXMargin},     {@"flexibleMinY", NSViewMinYMargin},
            {@"heightSizable", NSViewHeightSizable}, {@"flexibleMaxY", NSViewMaxYMargin}};
        for (NSXMLNode* item in [mask attributes]) {
            NSString* name = [item name];
            if ([name isEqualToString:@"key"])
                continue;
            const Flag* flag = nullptr;
            for (const Flag& candidate : flags)
                if ([name isEqualToString:candidate.name])
                    flag = &candidate;
            const std::string value = text([item stringValue]);
            if (flag == nullptr || (value != "YES" && value != "NO"))
                return fail("<autoresizingMask> of " + view.identifier + ": " + text(name) + "=\"" +
                            value + "\" is not supported");
            if (value == "YES")
                view.autoresizingMask |= flag->bit;
        }
        return true;
    }

    bool readConnections(NSXMLElement* connections, const std::string& source) {
        for (NSXMLElement* child in childElements(connections)) {
            if (![[child name] isEqualToString:@"outlet"])
                return unsupported(child, "the connections of " + source);
            InterfaceOutlet outlet{source, attribute(child, @"property"),
                                   attribute(child, @"destination")};
            if (outlet.property.empty() || outlet.destination.empty())
                return fail(describe(child) + " of " + source +
                            " lacks its property or its destination");
            document.outlets.push_back(outlet);
        }
        return true;
    }

    // Outlets are read before every object is, so their ends are checked at the end.
    bool checkOutlets() {
        for (const InterfaceOutlet& outlet : document.outlets) {
            if (placeholdersLeftOut.count(outlet.destination) != 0)
                return fail("the outlet " + outlet.property + " of " + outlet.source +
                            " names placeholder " + outlet.destination +
                            ", which is not supported");
            if (identifiers.count(outlet.destination) == 0)
                return fail("the outlet " + outlet.property + " of " + outlet.source + " names " +
                            outlet.destination +
                            ", which is no object of the "
                            "document");
        }
        return true;
    }

    InterfaceDocument& document;
    std::set<std::string> identifiers;
    std::set<std::string> placeholdersLeftOut;
};

} // namespace

bool readXib(const std::string& text, InterfaceDocument& document, std::string& error) {
    document = InterfaceDocument();
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSData* data = [NSData dataWithBytes:text.data() length:text.size()];
    NSError* parseError = nil;
    NSXMLDocument* xml = [[[NSXMLDocument alloc] initWithData:data options:0
                                                        error:&parseError] autorelease];
    bool read = false;
    if (xml == nil || [xml rootElement] == nil) {
        error = "not well-formed XML";
        if (parseError != nil)
            error += ": " + ::text([parseError localizedDescription]);
    } else {
        Reader reader(document);
        read = reader.readRoot([xml rootElement]);
        error = reader.error;
    }
    [pool drain];
    return read;
}
