#import "GNUstepPaths.h"

#import <Foundation/Foundation.h>
#include <objc/runtime.h>

// Named in GNUstep Base's documentation of NSString's path handling and exported by the
// library, but declared in none of its headers.
extern "C" void GSPathHandling(const char* mode);

namespace {

IMP gStandardize = nullptr;

// A character of Unicode's private use area, which no path of ours holds, to stand in for
// the backslashes while GNUstep's standardizing runs.
NSString* const kBackslashStandIn = @"\uE05C";

// In every path handling mode, -stringByStandardizingPath turns each backslash into a slash,
// and NSBundle standardizes every path it is given: a bundle in `a\b/` would be looked for
// in `a/b/`. The rest of what it does (`.`, `..`, `~`, doubled slashes) is kept.
id standardizeKeepingBackslashes(id self, SEL command) {
    if ([self rangeOfString:@"\\"].location == NSNotFound ||
        [self rangeOfString:kBackslashStandIn].location != NSNotFound)
        return gStandardize(self, command);
    NSString* masked = [self stringByReplacingOccurrencesOfString:@"\\"
                                                       withString:kBackslashStandIn];
    return [gStandardize(masked, command) stringByReplacingOccurrencesOfString:kBackslashStandIn
                                                                    withString:@"\\"];
}

} // namespace

void useSystemPathsInGNUstep() {
    GSPathHandling("unix");
    if (gStandardize != nullptr)
        return;
    Method standardize =
        class_getInstanceMethod([NSString class], @selector(stringByStandardizingPath));
    gStandardize =
        method_setImplementation(standardize, reinterpret_cast<IMP>(standardizeKeepingBackslashes));
}
