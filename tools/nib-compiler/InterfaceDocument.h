// What a view bundle's interface document says, as far as the bundle's nib needs: the
// owner's outlets and top-level custom views with their frames and autoresizing masks.
// Anything else an interface document can hold is refused by the reader rather than
// dropped, so that a nib never loads with less in it than its document.
#pragma once

#include <string>
#include <vector>

struct InterfaceView {
    std::string identifier;
    std::string className; // NSView when the document names none
    double x = 0, y = 0, width = 0, height = 0;
    unsigned autoresizingMask = 0; // NSAutoresizingMaskOptions bits
};

struct InterfaceOutlet {
    std::string source; // an identifier, or InterfaceDocument::kOwner
    std::string property;
    std::string destination;
};

struct InterfaceDocument {
    // The identifier interface documents give the file's owner.
    static constexpr const char* kOwner = "-2";

    std::vector<InterfaceView> views; // in document order
    std::vector<InterfaceOutlet> outlets;
};
