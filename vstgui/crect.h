// The integer rectangle the view's refit works with.
#pragma once

#include <stdint.h>

namespace VSTGUI {

struct CRect {
    CRect(int64_t l, int64_t t, int64_t r, int64_t b) : left(l), top(t), right(r), bottom(b) {}

    int64_t getWidth() const { return right - left; }
    int64_t getHeight() const { return bottom - top; }
    void setWidth(int64_t width) { right = left + width; }
    void setHeight(int64_t height) { bottom = top + height; }

    bool operator!=(const CRect& other) const {
        return left != other.left || top != other.top || right != other.right ||
               bottom != other.bottom;
    }
    bool operator==(const CRect& other) const { return !(*this != other); }

    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

} // namespace VSTGUI
