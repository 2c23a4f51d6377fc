// The plug-in object and editor that live in the audio unit component, outside the view
// bundle. The bundle calls them through their virtual tables, so this header is a binary
// contract with every component: the order of the virtual operations, ERect's fields and
// the property number. A component derives from these classes, never from a copy of them.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// The editor's rectangle, in the editor's own layout: top, left, bottom, right.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8, "ERect is four 16-bit integers");
static_assert(offsetof(ERect, top) == 0 && offsetof(ERect, left) == 2 &&
                  offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6,
              "ERect is top, left, bottom, right");

/// The plug-in's editor.
class AEffGUIEditor {
public:
    virtual ~AEffGUIEditor() {}
    /// The plug-in object that owns the editor. Not used by the view.
    virtual void* getPlugIn() = 0;
    /// Stores a pointer to the editor's current rectangle in `rect`; the editor keeps it.
    virtual bool getRect(ERect** rect) = 0;
    /// Shows the editor inside `parent`, the view that hosts it: an NSView *. Called once per
    /// view that shows the editor, from the view's attach to its audio unit.
    virtual bool open(void* parent) = 0;
    /// Takes the editor out of the view it was opened in; called once per open, when the view
    /// goes. Subviews added in open leave with removeFromSuperviewWithoutNeedingDisplay: the
    /// view calls this from its dealloc.
    virtual void close() = 0;
    /// Whether the editor is open. Not used by the view.
    virtual bool isOpen() = 0;
    /// Lets the editor do its periodic work on the user-interface thread: every 65 ms per view
    /// that shows it, after which the view takes the editor's rectangle as its frame.
    virtual void idle() = 0;
};

/// The plug-in object that the audio unit hands out through kEditorProperty.
class AUPlugInObject {
public:
    virtual ~AUPlugInObject() {}
    /// The plug-in's editor, or null when it has none.
    virtual AEffGUIEditor* getEditor() = 0;
};

/// Audio unit property whose value (global scope, element 0) is the plug-in object's
/// address: one pointer, or null.
enum { kEditorProperty = 5000 };
