/*
 * Checks a file before it is handed to dlopen. It must be a regular 64-bit little-endian ELF
 * shared object for the machine this is built for, and its program header table, every segment's
 * file bytes and any section header table must lie within the file's size. check returns an empty
 * string on success, or a short reason. AUWrapCheckLoadableExecutable copies that reason into the
 * caller's buffer, truncating it to fit, and answers whether it was empty.
 */
#include <AUWrapPlatform/LoadableExecutable.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)
// The e_machine value the file must carry; a build for any other architecture stops at compile
// time.
constexpr Elf64_Half kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kThisMachine = EM_AARCH64;
#else
#error "the executable check knows no ELF machine for this architecture"
#endif

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const char* path) : fd(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd >= 0)
            close(fd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // A short read counts as failure, as does an error (-1), so a read past the end of the file
    // gives false.
    bool readAt(void* into, size_t size, uint64_t offset) const {
        return pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    }

    const int fd;
};

// A table of `count` entries of `entrySize` bytes at `offset`: where it ends, or 0 when that
// is past 64 bits.
uint64_t tableEnd(uint64_t offset, uint64_t count, uint64_t entrySize) {
    // For example, offset 64, count 3 and entry size 56 give 64 + 168 = 232. Because 0 doubles as
    // the overflow answer, callers treat 0 as malformed only where a nonzero length was expected.
    uint64_t bytes = 0;
    uint64_t end = 0;
    if (__builtin_mul_overflow(count, entrySize, &bytes) ||
        __builtin_add_overflow(offset, bytes, &end))
        return 0;
    return end;
}

std::string check(const char* path) {
    const ReadOnlyFile file(path);
    if (file.fd < 0)
        return std::string("cannot open it: ") + std::strerror(errno);
    struct stat info;
    if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return "not a regular file";
    const uint64_t size = static_cast<uint64_t>(info.st_size);

    Elf64_Ehdr header;
    // The size is checked before the read, so a file shorter than a header is refused without a
    // partial read.
    if (size < sizeof(header) || !file.readAt(&header, sizeof(header), 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not an ELF file";
    // The Elf64 structures are read raw, so the file's class and byte order must match this 64-bit
    // little-endian build.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_machine != kThisMachine)
        return "built for another kind of machine";
    if (header.e_type != ET_DYN)
        return "not a shared object";
    // The entry size must equal this build's Elf64_Phdr so that the raw array read below lines up.
    // A file with no program headers has nothing to load.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
        return "its program headers are malformed";

    const uint64_t headersEnd = tableEnd(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr));
    if (headersEnd == 0)
        return "its program headers are malformed";
    uint64_t needed = headersEnd;
    // Segments are read only when their header table fits. Otherwise needed already exceeds size,
    // and the check below reports the file cut short.
    if (headersEnd <= size) {
        std::vector<Elf64_Phdr> segments(header.e_phnum);
        if (!file.readAt(segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff))
            return std::string("cannot read it: ") + std::strerror(errno);
        for (const Elf64_Phdr& segment : segments) {
            // A segment needs its offset plus its file size; offset 0x1000 with size 0x200 needs
            // 0x1200 bytes. A zero-size segment just ends at its offset.
            const uint64_t end = tableEnd(segment.p_offset, 1, segment.p_filesz);
            if (end == 0 && segment.p_filesz != 0)
                return "its program headers are malformed";
            needed = std::max(needed, end);
        }
    }
    // Section headers are checked only when the file declares some.
    if (header.e_shnum != 0) {
        if (header.e_shentsize != sizeof(Elf64_Shdr))
            return "its section headers are malformed";
        needed = std::max(needed, tableEnd(header.e_shoff, header.e_shnum, sizeof(Elf64_Shdr)));
    }
    // A single comparison covers the header tables and every segment together.
    if (needed > size)
        return "cut short: its headers name bytes up to " + std::to_string(needed) +
               ", and it has " + std::to_string(size);
    return {};
}

} // namespace

// A null path is refused without touching the file. The buffer receives an empty string on
// success.
Boolean AUWrapCheckLoadableExecutable(const char* path, char* errorBuffer, size_t errorBufferSize) {
    const std::string fault = path != nullptr ? check(path) : "no path given";
    if (errorBuffer != nullptr && errorBufferSize > 0)
        std::snprintf(errorBuffer, errorBufferSize, "%s", fault.c_str());
    return fault.empty();
}
