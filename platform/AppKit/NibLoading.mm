#include <AppKit/NSNibLoading.h>

#include "XibDocument.h"
#include <AppKit/NSView.h>
#include <Foundation/ClassHierarchyInternal.h>

#include <cstdio>
#include <objc/runtime.h>
#include <string>
#include <vector>

namespace {

struct OutletBinding {
    Ivar variable;
    size_t view; ///< index into the document's views
};

// Everything the file asks for, resolved against the runtime before any object is made,
// so that a file that cannot be loaded leaves nothing behind.
struct LoadPlan {
    std::vector<Class> viewClasses;
    std::vector<OutletBinding> outlets;
};

NSString *nibPath(NSString *nibName, id owner) {
    NSString *path = [[NSBundle bundleForClass:[owner class]] pathForResource:nibName
                                                                       ofType:@"xib"];
    return path != nil ? path : [[NSBundle mainBundle] pathForResource:nibName ofType:@"xib"];
}

Ivar objectVariableNamed(Class cls, const std::string &name) {
    for (Class current = cls; current != Nil; current = class_getSuperclass(current)) {
        if (Ivar variable = class_getInstanceVariable(current, name.c_str())) {
            const char *type = ivar_getTypeEncoding(variable);
            return type != nullptr && type[0] == '@' ? variable : nullptr;
        }
    }
    return nullptr;
}

bool plan(const auwrap::XibDocument &document, id owner, LoadPlan &out, std::string &error) {
    for (const auwrap::XibView &view : document.views) {
        Class cls = objc_lookUpClass(view.className.c_str());
        if (cls == Nil || !auwrap::classInheritsFrom(cls, [NSView class])) {
            error = "no view class named " + view.className;
            return false;
        }
        out.viewClasses.push_back(cls);
    }
    for (const auwrap::XibOutlet &outlet : document.ownerOutlets) {
        Ivar variable = objectVariableNamed(object_getClass(owner), outlet.property);
        if (variable == nullptr) {
            error = std::string("the owner, a ") + object_getClassName(owner) +
                    ", has no object instance variable named " + outlet.property;
            return false;
        }
        size_t view = 0;
        while (view < document.views.size() && document.views[view].id != outlet.destination) {
            ++view;
        }
        if (view == document.views.size()) {
            error = "outlet " + outlet.property + " refers to " + outlet.destination +
                    ", which the file does not make";
            return false;
        }
        out.outlets.push_back({variable, view});
    }
    return true;
}

} // namespace

@implementation NSBundle (NSNibLoading)

+ (BOOL)loadNibNamed:(NSString *)nibName owner:(id)owner {
    if (nibName == nil || owner == nil) {
        return NO;
    }
    NSString *path = nibPath(nibName, owner);
    if (path == nil) {
        std::fprintf(stderr, "loadNibNamed: no %s.xib for a %s\n", [nibName UTF8String],
                     object_getClassName(owner));
        return NO;
    }
    std::string error;
    std::optional<auwrap::XibDocument> document =
        auwrap::readXibDocument([path UTF8String], &error);
    LoadPlan loadPlan;
    if (!document || !plan(*document, owner, loadPlan, error)) {
        std::fprintf(stderr, "loadNibNamed: %s: %s\n", [path UTF8String], error.c_str());
        return NO;
    }
    std::vector<id> views;
    for (size_t i = 0; i < loadPlan.viewClasses.size(); ++i) {
        id view = [[loadPlan.viewClasses[i] alloc] initWithFrame:document->views[i].frame];
        if (view == nil) {
            std::fprintf(stderr, "loadNibNamed: %s: a %s declined to be made\n", [path UTF8String],
                         document -> views[i].className.c_str());
            for (id made : views) {
                [made release];
            }
            return NO;
        }
        views.push_back(view);
    }
    for (const OutletBinding &outlet : loadPlan.outlets) {
        object_setIvar(owner, outlet.variable, views[outlet.view]);
    }
    return YES;
}

@end
