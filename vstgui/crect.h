// The integer rectangle the view's refit works with.
#pragma once

#include <stdint.h>

#include <limits>

namespace VSTGUI {

struct CRect {
    CRect(int64_t l, int64_t t, int64_t r, int64_t b) : left(l), top(t), right(r), bottom(b) {}

    int64_t getWidth() const { return saturatedDifference(right, left); }
    int64_t getHeight() const { return saturatedDifference(bottom, top); }
    void setWidth(int64_t width) { right = saturatedSum(left, width); }
    void setHeight(int64_t height) { bottom = saturatedSum(top, height); }

    bool operator!=(const CRect& other) const {
        return left != other.left || top != other.top || right != other.right ||
               bottom != other.bottom;
    }
    bool operator==(const CRect& other) const { return !(*this != other); }

    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;

private:
    // Sides come from whatever frame a host set, so sums and differences may leave 64 bits;
    // they saturate at the nearest limit instead.
    static int64_t saturatedSum(int64_t a, int64_t b) {
        int64_t sum = 0;
        if (!__builtin_add_overflow(a, b, &sum))
            return sum;
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    static int64_t saturatedDifference(int64_t a, int64_t b) {
        int64_t difference = 0;
        if (!__builtin_sub_overflow(a, b, &difference))
            return difference;
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
};

} // namespace VSTGUI
