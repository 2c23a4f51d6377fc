// A message that its receiver does not implement answers nil (0, NO) and says so on
// stderr. The runtime's own fallback crashes the process, and this code runs inside
// someone else's.
#include <cstdio>
#include <objc/message.h>
#include <objc/runtime.h>

namespace {

id answerNothing(id, SEL, ...) { return nil; }

IMP reportUnrecognized(id receiver, SEL selector) {
    const Class cls = object_getClass(receiver);
    std::fprintf(stderr, "%c[%s %s]: unrecognized selector; answering nil\n",
                 class_isMetaClass(cls) ? '+' : '-', object_getClassName(receiver),
                 sel_getName(selector));
    return answerNothing;
}

[[gnu::constructor]] void installUnrecognizedSelectorAnswer() {
    if (__objc_msg_forward2 == nullptr) {
        __objc_msg_forward2 = reportUnrecognized;
    }
}

} // namespace
