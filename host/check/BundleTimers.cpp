#include "BundleTimers.h"

#include <AUWrapPlatform/RunLoopInspection.h>

#include <dlfcn.h>

#include <cmath>

namespace {

const void* binaryBase(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

std::string textOf(CFStringRef string) {
    char buffer[256];
    return CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8) ? buffer : "?";
}

struct Collection {
    const BundleBinary* binary;
    std::vector<BundleTimer> timers;
};

void collect(const AUWrapScheduledTimer* seen, void* context) {
    auto* collection = static_cast<Collection*>(context);
    if (!collection->binary->holds(reinterpret_cast<const void*>(seen->callout)))
        return;
    BundleTimer timer{seen->timer, seen->interval, seen->firings, seen->inCommonModes != 0, {}};
    for (CFIndex index = 0; index < seen->modeCount; ++index)
        timer.modes.push_back(textOf(seen->modes[index]));
    collection->timers.push_back(std::move(timer));
}

} // namespace

bool BundleBinary::identify(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return false;
    base = info.dli_fbase;
    binaryPath = info.dli_fname != nullptr ? info.dli_fname : "";
    return true;
}

bool BundleBinary::holds(const void* address) const {
    return base != nullptr && binaryBase(address) == base;
}

std::vector<BundleTimer> timersOf(const BundleBinary& binary) {
    Collection collection{&binary, {}};
    AUWrapRunLoopVisitTimers(CFRunLoopGetCurrent(), collect, &collection);
    return collection.timers;
}

std::string describeTimers(const std::vector<BundleTimer>& timers) {
    std::string text;
    for (const BundleTimer& timer : timers) {
        if (!text.empty())
            text += "; ";
        text += timer.interval > 0 ? std::to_string(std::lround(timer.interval * 1000.0)) + " ms"
                                   : std::string("one-shot");
        if (timer.inCommonModes) {
            text += ", common modes";
        } else {
            for (const std::string& mode : timer.modes)
                text += ", " + mode;
        }
    }
    return text;
}

uint64_t totalFirings(const std::vector<BundleTimer>& timers) {
    uint64_t total = 0;
    for (const BundleTimer& timer : timers)
        total += timer.firings;
    return total;
}
