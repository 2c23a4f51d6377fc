// Compiled into every program of the asan build (cmake/sanitizers.cmake): GNUstep's nib
// loaders lose what they made when a document fails to load, and these fences keep the leak
// checker off those losses, and off nothing else. Each fence says what it covers.
#import <Foundation/Foundation.h>
#include <objc/message.h>
#include <objc/runtime.h>

#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <cstring>

// Every function of this file that GNUstep's loaders call lives in one section, so that an
// allocation's stack shows where GNUstep's code was entered from this file (see
// madeByGNUstepAlone).
#define AUWRAP_FENCE __attribute__((section("auwrap_fence_text"), noinline, disable_tail_calls))
extern "C" char __start_auwrap_fence_text[];
extern "C" char __stop_auwrap_fence_text[];

namespace {

// Before main this program's own selectors are not registered yet, so messages go through
// the runtime's functions.
id send(id receiver, const char* message) {
    SEL selector = sel_registerName(message);
    return objc_msg_lookup(receiver, selector)(receiver, selector);
}

// GNUstep's nib loading loses what it made when a document fails to load: the bytes of a
// xib it cannot parse, and the objects it was decoding when a custom class turned out to be
// missing or no view. Its methods carry no symbols, so a leak report shows them as bare
// addresses with nothing to fence them by. In the sanitized builds those methods are called
// through functions of ours named after them, each calling GNUstep's method and nothing
// else, and cmake/lsan.supp names the functions. None has code of ours beneath it: the nib's
// own objects are made outside them, unless their class cannot be a view at all.
IMP gXibDataForFile = nullptr;
IMP gCustomViewAllocWithZone = nullptr;
IMP gCustomViewNibInstantiate = nullptr;

} // namespace

extern "C" {

AUWRAP_FENCE id auwrap_fenced_GSXibLoader_dataForFile(id loader, SEL selector, id path) {
    return reinterpret_cast<id (*)(id, SEL, id)>(gXibDataForFile)(loader, selector, path);
}

AUWRAP_FENCE id auwrap_fenced_NSCustomView_allocWithZone(id customViewClass, SEL selector,
                                                         void* zone) {
    return reinterpret_cast<id (*)(id, SEL, void*)>(gCustomViewAllocWithZone)(customViewClass,
                                                                              selector, zone);
}

AUWRAP_FENCE id auwrap_fenced_NSCustomView_nibInstantiate_ofNoView(id customView, SEL selector) {
    return reinterpret_cast<id (*)(id, SEL)>(gCustomViewNibInstantiate)(customView, selector);
}
}

namespace {

AUWRAP_FENCE id xibDataForFile(id loader, SEL selector, id path) {
    return auwrap_fenced_GSXibLoader_dataForFile(loader, selector, path);
}

AUWRAP_FENCE id customViewAllocWithZone(id customViewClass, SEL selector, void* zone) {
    return auwrap_fenced_NSCustomView_allocWithZone(customViewClass, selector, zone);
}

// A class that is missing, or that makes no view, makes GNUstep raise after it allocated the
// object: only then is the call fenced. A view's own code runs unfenced.
AUWRAP_FENCE id customViewNibInstantiate(id customView, SEL selector) {
    id className = send(customView, "className");
    Class viewClass = className != nil ? NSClassFromString(className) : Nil;
    if (viewClass == Nil || ![viewClass instancesRespondToSelector:@selector(initWithFrame:)])
        return auwrap_fenced_NSCustomView_nibInstantiate_ofNoView(customView, selector);
    return reinterpret_cast<id (*)(id, SEL)>(gCustomViewNibInstantiate)(customView, selector);
}

// The array of a xib's objects is allocated by the decoder itself, through the allocation
// every array of the program takes, so no call of GNUstep's alone lies above it to be
// named; it is lost when decoding one of its objects raises. That array alone is let go by
// the leak checker, by its address, as the exception leaves it.
IMP gMutableArrayInitWithCoder = nullptr;

AUWRAP_FENCE id mutableArrayInitWithCoder(id array, SEL selector, id coder) {
    @try {
        return reinterpret_cast<id (*)(id, SEL, id)>(gMutableArrayInitWithCoder)(array, selector,
                                                                                 coder);
    } @catch (id exception) {
        __lsan_ignore_object(array);
        @throw;
    }
}

// The compiled nib's loader (-[GSGormLoader loadModelData:externalNameTable:withZone:])
// decodes an archive whose end may come anywhere: a nib cut short, or a record that raises
// (a class missing or no view). It then drops whatever it had decoded so far: the strings,
// dictionaries, sets and objects of the records before, at whichever of some hundred points
// the archive ends. No call of GNUstep's alone lies above those allocations to be named, so
// the fence is drawn around the load itself: the allocations this thread makes while the
// load runs are noted, and when the load fails, each one still live that only GNUstep's
// libraries made (every call between the allocator and the load is theirs) is let go.
// Anything made by code of ours or of a component during the load (a view's -initWithFrame:)
// stays watched, and a leak of it is still reported.
IMP gGormLoadModelData = nullptr;

/// The allocations made on one thread while a compiled nib loads; no room while none does.
/// Filled by the allocator's hook, which must not allocate: the room is mapped ahead, and a
/// load that outgrows it is noted no further (what it loses past that point is reported).
struct AllocationLog {
    static constexpr size_t kCapacity = size_t{1} << 20;
    void** entries = nullptr;
    size_t count = 0;
};
thread_local AllocationLog tAllocations;

void noteAllocation(const volatile void* chunk, size_t) {
    AllocationLog& log = tAllocations;
    if (log.entries != nullptr && log.count < AllocationLog::kCapacity)
        log.entries[log.count++] = const_cast<void*>(chunk);
}

void noteRelease(const volatile void*) {}

bool inFence(const void* pc) {
    return pc >= __start_auwrap_fence_text && pc < __stop_auwrap_fence_text;
}

/// The system's libraries (GNUstep, the Objective-C runtime, the C and C++ libraries), where
/// none of our code lies.
bool inSystemLibrary(const void* pc) {
    Dl_info info;
    if (dladdr(pc, &info) == 0 || info.dli_fname == nullptr)
        return false;
    return std::strncmp(info.dli_fname, "/lib/", 5) == 0 ||
           std::strncmp(info.dli_fname, "/lib64/", 7) == 0 ||
           std::strncmp(info.dli_fname, "/usr/lib/", 9) == 0;
}

/// Whether only the system's libraries lie between the allocator and the nearest fence on
/// the chunk's allocation stack. A stack that never reaches a fence (deeper than recorded)
/// counts as ours.
bool madeByGNUstepAlone(void* chunk) {
    void* trace[128];
    int thread = 0;
    const size_t depth = __asan_get_alloc_stack(chunk, trace, 128, &thread);
    // The first entry is the allocator's own.
    for (size_t i = 1; i < depth; ++i) {
        if (inFence(trace[i]))
            return true;
        if (!inSystemLibrary(trace[i]))
            return false;
    }
    return false;
}

/// Lets go of the chunks noted from `from` on that are still live and that GNUstep made alone.
void letGoWhatGNUstepMadeAlone(size_t from) {
    const AllocationLog& log = tAllocations;
    for (size_t i = from; i < log.count; ++i) {
        void* chunk = log.entries[i];
        if (__sanitizer_get_ownership(chunk) && madeByGNUstepAlone(chunk))
            __lsan_ignore_object(chunk);
    }
}

/// Notes this thread's allocations from here on, and says whether it is the one to stop:
/// not when a load further out notes them already (a nib that loads a nib).
bool beginNoting() {
    if (tAllocations.entries != nullptr)
        return false;
    void* room = mmap(nullptr, AllocationLog::kCapacity * sizeof(void*), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    tAllocations = {static_cast<void**>(room), 0};
    return true;
}

void endNoting(bool began) {
    if (!began)
        return;
    munmap(tAllocations.entries, AllocationLog::kCapacity * sizeof(void*));
    tAllocations = {};
}

AUWRAP_FENCE BOOL gormLoadModelData(id loader, SEL selector, id data, id nameTable, NSZone* zone) {
    const size_t from = tAllocations.count;
    const bool began = beginNoting();
    BOOL loaded = NO;
    @try {
        loaded = reinterpret_cast<BOOL (*)(id, SEL, id, id, NSZone*)>(gGormLoadModelData)(
            loader, selector, data, nameTable, zone);
    } @catch (id exception) {
        letGoWhatGNUstepMadeAlone(from);
        endNoting(began);
        @throw;
    }
    if (!loaded)
        letGoWhatGNUstepMadeAlone(from);
    endNoting(began);
    return loaded;
}

IMP replaceMethod(Class owner, const char* name, IMP replacement) {
    Method method = owner != Nil ? class_getInstanceMethod(owner, sel_registerName(name)) : nullptr;
    return method != nullptr ? method_setImplementation(method, replacement) : nullptr;
}

// Only where GNUstep's GUI library is in the program from its start.
__attribute__((constructor)) void fenceGNUstepNibFailures() {
    gXibDataForFile = replaceMethod(objc_getClass("GSXibLoader"),
                                    "dataForFile:", reinterpret_cast<IMP>(xibDataForFile));
    Class customView = objc_getClass("NSCustomView");
    gCustomViewAllocWithZone =
        replaceMethod(object_getClass(reinterpret_cast<id>(customView)),
                      "allocWithZone:", reinterpret_cast<IMP>(customViewAllocWithZone));
    gCustomViewNibInstantiate = replaceMethod(customView, "nibInstantiate",
                                              reinterpret_cast<IMP>(customViewNibInstantiate));
    if (gXibDataForFile != nullptr)
        gMutableArrayInitWithCoder =
            replaceMethod(objc_getClass("GSMutableArray"),
                          "initWithCoder:", reinterpret_cast<IMP>(mutableArrayInitWithCoder));
    gGormLoadModelData = replaceMethod(
        objc_getClass("GSGormLoader"),
        "loadModelData:externalNameTable:withZone:", reinterpret_cast<IMP>(gormLoadModelData));
    if (gGormLoadModelData != nullptr)
        __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteRelease);
}

} // namespace
#endif
