// Objective-C++: @catch only. A C++ exception passes through these frames untouched, on to
// the C++ guard around them (see ExceptionGuard.h).
#include "ExceptionGuard.h"

#import <Foundation/Foundation.h>

#include <cstdio>
#include <unistd.h>

namespace {

std::string describe(id exception) {
    if ([exception isKindOfClass:[NSException class]])
        return std::string("Objective-C exception ") + [[exception name] UTF8String] + ": " +
               [[exception reason] UTF8String];
    return std::string("Objective-C exception object of class ") + object_getClassName(exception) +
           ": " + [[exception description] UTF8String];
}

void reportUncaught(NSException* exception) {
    std::fprintf(stderr, "auwrap-host: uncaught %s\n", describe(exception).c_str());
    std::fflush(stderr);
    _exit(1);
}

} // namespace

bool runWithObjCGuard(GuardedWork work, void* context, std::string& description) {
    @try {
        work(context);
        return true;
    } @catch (id exception) {
        description = describe(exception);
        return false;
    }
}

std::string describeRethrownObjCException(void (*rethrow)()) {
    @try {
        rethrow();
    } @catch (id exception) {
        return describe(exception);
    }
    return "an exception that could not be raised again";
}

void installUncaughtObjCExceptionHandler() {
    NSSetUncaughtExceptionHandler(&reportUncaught);
}
