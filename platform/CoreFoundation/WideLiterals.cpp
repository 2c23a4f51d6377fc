// UTF-8 copies of the CFSTR literals that clang stored as UTF-16.
#include "CFStringInternal.h"
#include "Utf8.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace auwrap::cf {

namespace {

struct WideLiteralTable {
    std::mutex mutex;
    std::unordered_map<const __CFString*, std::string> utf8;
};

WideLiteralTable& wideLiterals() {
    // Never destroyed: literals live until the process ends, so their copies must outlive
    // every static destructor that might still read one.
    static auto* table = new WideLiteralTable;
    return *table;
}

} // namespace

std::string_view utf8OfWideLiteral(const __CFString* literal) {
    WideLiteralTable& table = wideLiterals();
    const std::lock_guard<std::mutex> lock(table.mutex);
    auto [entry, inserted] = table.utf8.try_emplace(literal);
    if (inserted)
        entry->second = utf8FromUtf16(reinterpret_cast<const uint16_t*>(literal->bytes),
                                      static_cast<size_t>(literal->length));
    return entry->second;
}

} // namespace auwrap::cf
