// A view to open the demo editor in, as a host's view would be: the editor adds its panel
// to it. Plain C++ in front, for the C++ suites.
#pragma once

#include <stddef.h>

class ParentView {
public:
    ParentView();
    ~ParentView();
    ParentView(const ParentView&) = delete;
    ParentView& operator=(const ParentView&) = delete;

    /// The NSView, as the editor's open takes it.
    void* get() const { return view; }
    size_t subviewCount() const;
    /// The size of the one subview, the editor's panel; {-1, -1} when there is not one.
    struct Size {
        int width;
        int height;
    };
    Size panelSize() const;

private:
    void* view;
};
