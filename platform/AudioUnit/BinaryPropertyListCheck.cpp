#include "BinaryPropertyListCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace auwrap {
namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kTrailerBytes = 32;
// Far more than any Info.plist holds: references may share objects, and a tree that repeats
// a shared container at every level grows without bound where the file does not.
constexpr uint64_t kMaxValues = 100000;
constexpr int kMaxDepth = 64;

class Checker {
public:
    Checker(const uint8_t* bytes, size_t size) : data(bytes), size(size) {}

    std::string check() {
        if (size < kHeaderBytes + kTrailerBytes)
            return "too short";
        const uint8_t* trailer = data + size - kTrailerBytes;
        offsetSize = trailer[6];
        refSize = trailer[7];
        const uint64_t objectCount = bigEndian(trailer + 8, 8);
        const uint64_t top = bigEndian(trailer + 16, 8);
        const uint64_t tableOffset = bigEndian(trailer + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
            return "bad integer sizes in its trailer";
        objectsEnd = size - kTrailerBytes;
        if (tableOffset < kHeaderBytes || tableOffset > objectsEnd || objectCount == 0 ||
            objectCount > (objectsEnd - tableOffset) / offsetSize || top >= objectCount)
            return "its offset table lies outside it";
        if (tableOffset + objectCount * offsetSize != objectsEnd)
            return "its offset table does not end where its trailer begins";
        offsets.resize(objectCount);
        for (uint64_t index = 0; index < objectCount; ++index) {
            offsets[index] = bigEndian(data + tableOffset + index * offsetSize, offsetSize);
            if (offsets[index] < kHeaderBytes || offsets[index] >= tableOffset)
                return "an object's offset lies outside its objects";
        }
        objectsEnd = tableOffset;
        state.assign(objectCount, State::unvisited);
        treeSize.assign(objectCount, 0);
        return visit(top, 0);
    }

private:
    enum class State : uint8_t { unvisited, open, done };

    static uint64_t bigEndian(const uint8_t* at, size_t bytes) {
        uint64_t value = 0;
        for (size_t index = 0; index < bytes; ++index)
            value = (value << 8) | at[index];
        return value;
    }

    // Whether `bytes` more bytes from `at` lie within the objects.
    bool fits(uint64_t at, uint64_t bytes) const {
        return at <= objectsEnd && bytes <= objectsEnd - at;
    }

    // The count in a marker's low nibble, or in the integer that follows when it is 0xF.
    // Moves `at` past what it read; false when that leaves the file.
    bool readCount(uint8_t marker, uint64_t& at, uint64_t& count) const {
        count = marker & 0x0f;
        if (count != 0x0f)
            return true;
        if (!fits(at, 1) || (data[at] & 0xf0) != 0x10)
            return false;
        const uint64_t bytes = uint64_t{1} << (data[at] & 0x0f);
        if ((data[at] & 0x0f) > 3 || !fits(at + 1, bytes))
            return false;
        count = bigEndian(data + at + 1, static_cast<size_t>(bytes));
        at += 1 + bytes;
        return true;
    }

    // Checks the object and, the first time it is met, everything below it; adds the size
    // of the tree it stands for (a shared object counts at every place it appears) to
    // `values`.
    std::string visit(uint64_t object, int depth) {
        if (depth > kMaxDepth)
            return "nested too deep";
        if (state[object] == State::open)
            return "an object contains itself";
        if (state[object] == State::done)
            return count(treeSize[object]);
        state[object] = State::open;
        const uint64_t before = values;
        std::string fault = visitFirstTime(object, depth);
        if (!fault.empty())
            return fault;
        treeSize[object] = values - before;
        state[object] = State::done;
        return {};
    }

    std::string count(uint64_t more) {
        values += more;
        return values > kMaxValues ? "more values than a property list of ours holds" : "";
    }

    std::string visitFirstTime(uint64_t object, int depth) {
        if (std::string fault = count(1); !fault.empty())
            return fault;
        uint64_t at = offsets[object];
        const uint8_t marker = data[at++];
        const uint8_t kind = marker >> 4;
        uint64_t length = 0;
        uint64_t payload = 0;
        uint64_t references = 0;
        switch (kind) {
        case 0x0: // null, booleans, fill
            if (marker != 0x00 && marker != 0x08 && marker != 0x09 && marker != 0x0f)
                return "an unknown marker";
            break;
        case 0x1: // integer of 1, 2, 4 or 8 bytes
            if ((marker & 0x0f) > 3)
                return "an oversized number";
            payload = uint64_t{1} << (marker & 0x0f);
            break;
        case 0x2: // real of 4 or 8 bytes
            if ((marker & 0x0f) < 2 || (marker & 0x0f) > 3)
                return "an oversized number";
            payload = uint64_t{1} << (marker & 0x0f);
            break;
        case 0x3: // date
            if (marker != 0x33)
                return "an unknown marker";
            payload = 8;
            break;
        case 0x4: // data
        case 0x5: // ASCII string
        case 0x6: // UTF-16 string
            if (!readCount(marker, at, length) || (kind == 0x6 && length > UINT64_MAX / 2))
                return "a length outside it";
            payload = kind == 0x6 ? length * 2 : length;
            break;
        case 0x8: // UID
            payload = static_cast<uint64_t>(marker & 0x0f) + 1;
            break;
        case 0xa: // array
        case 0xc: // set
        case 0xd: // dictionary
            if (!readCount(marker, at, length) || length > UINT64_MAX / 2)
                return "a length outside it";
            references = kind == 0xd ? length * 2 : length;
            if (references > UINT64_MAX / refSize)
                return "a length outside it";
            payload = references * refSize;
            break;
        default:
            return "an unknown marker";
        }
        if (!fits(at, payload))
            return "an object runs past its end";
        for (uint64_t index = 0; index < references; ++index) {
            const uint64_t child = bigEndian(data + at + index * refSize, refSize);
            if (child >= offsets.size())
                return "a reference to no object";
            if (std::string fault = visit(child, depth + 1); !fault.empty())
                return fault;
        }
        return {};
    }

    const uint8_t* data;
    size_t size;
    size_t offsetSize = 0;
    size_t refSize = 0;
    uint64_t objectsEnd = 0;
    uint64_t values = 0;
    std::vector<uint64_t> offsets;
    std::vector<State> state;
    std::vector<uint64_t> treeSize;
};

} // namespace

bool looksLikeBinaryPropertyList(const void* bytes, size_t size) {
    return size >= 7 && std::memcmp(bytes, "bplist0", 7) == 0;
}

std::string binaryPropertyListFault(const void* bytes, size_t size) {
    return Checker(static_cast<const uint8_t*>(bytes), size).check();
}

} // namespace auwrap
