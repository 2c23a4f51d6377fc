// Internal: questions about the class tree that several classes of the platform ask.
#pragma once

#include <objc/runtime.h>

namespace auwrap {

/// Whether `cls` is `ancestor` or one of its subclasses. Nil for either answers false.
inline bool classInheritsFrom(Class cls, Class ancestor) {
    if (ancestor == Nil) {
        return false;
    }
    for (Class current = cls; current != Nil; current = class_getSuperclass(current)) {
        if (current == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace auwrap
