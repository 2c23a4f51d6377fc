/*
 * Picks out the timers that belong to one loaded binary and turns them into a line of text. A
 * BundleBinary keeps the base address that dladdr reports for an address inside that binary, and
 * two addresses belong together when their bases match. timersOf gathers the run-loop timers
 * through the collect visitor, adds the matching Foundation timers, and describeTimers groups what
 * it gets.
 */
#include "BundleTimers.h"

#include "FoundationTimers.h"

#include <AUWrapPlatform/ScheduledTimers.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Null when the address lies in no loaded binary, so holds never matches such an address.
const void* binaryBase(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

std::string textOf(CFStringRef string) {
    char buffer[256];
    // CFStringGetCString fails when the UTF-8 text needs more than 255 bytes, and the mode then
    // reads "?".
    return CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8) ? buffer : "?";
}

struct Collection {
    const BundleBinary* binary;
    std::vector<BundleTimer> timers;
};

// Visitor callback: it keeps only timers whose callout lies in the binary and copies each mode
// name out as text.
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

// On failure base keeps its earlier value, so a BundleBinary that was never identified holds
// nothing.
bool BundleBinary::identify(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return false;
    base = info.dli_fbase;
    return true;
}

bool BundleBinary::holds(const void* address) const {
    return base != nullptr && binaryBase(address) == base;
}

std::vector<BundleTimer> timersOf(const BundleBinary& binary) {
    Collection collection{&binary, {}};
    AUWrapRunLoopVisitTimers(CFRunLoopGetCurrent(), collect, &collection);
    // A bundle's NSTimers are its timers too: the method their target runs lies in it.
    for (const FoundationTimer& seen : scheduledFoundationTimers())
        if (binary.holds(seen.method))
            collection.timers.push_back(
                BundleTimer{reinterpret_cast<CFRunLoopTimerRef>(const_cast<void*>(seen.timer)),
                            seen.interval, seen.firings, seen.inCommonModes, seen.modes, true});
    return collection.timers;
}

std::string describeTimers(const std::vector<BundleTimer>& timers) {
    // Alike timers are told once, with their number: a leak leaves thousands.
    std::vector<std::pair<std::string, size_t>> kinds;
    for (const BundleTimer& timer : timers) {
        // The interval is rounded to whole milliseconds, so 0.065 s gives "65 ms". An interval of
        // zero or less reads as one-shot.
        std::string kind = timer.interval > 0
                               ? std::to_string(std::lround(timer.interval * 1000.0)) + " ms"
                               : std::string("one-shot");
        if (timer.inCommonModes) {
            kind += ", common modes";
        } else {
            for (const std::string& mode : timer.modes)
                kind += ", " + mode;
        }
        // Kinds keep the order of their first timer, and a kind seen again only counts up. Two 10
        // ms default-mode timers make "2 x 10 ms, kCFRunLoopDefaultMode".
        const auto known = std::find_if(kinds.begin(), kinds.end(),
                                        [&](const auto& entry) { return entry.first == kind; });
        if (known != kinds.end())
            ++known->second;
        else
            kinds.emplace_back(kind, 1);
    }
    std::string text;
    for (const auto& [kind, count] : kinds)
        text +=
            (text.empty() ? "" : "; ") + (count > 1 ? std::to_string(count) + " x " : "") + kind;
    return text;
}
