/*
 * Finds the function symbol whose range holds a load-relative address. It reads the whole binary
 * into memory and checks that it is a 64-bit ELF file. It then walks the section headers,
 * searching each symbol table with the string table its sh_link names. A missing or unreadable
 * file gives an empty buffer, so the header read fails and the answer is empty.
 */
#include "ElfSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

template <typename Record>
bool readAt(const std::vector<char>& file, uint64_t offset, Record& record) {
    // The offset is tested before the subtraction, so the subtraction cannot wrap. For a 100-byte
    // file, offset 96 leaves 4 bytes, too few for an 8-byte record.
    if (offset > file.size() || file.size() - offset < sizeof(Record))
        return false;
    std::memcpy(&record, file.data() + offset, sizeof(Record));
    return true;
}

// The symbols of the section, searched for a function that spans `address`.
std::string functionIn(const std::vector<char>& file, const Elf64_Shdr& symbols,
                       const Elf64_Shdr& names, uint64_t address) {
    if (symbols.sh_entsize != sizeof(Elf64_Sym))
        return {};
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
        Elf64_Sym symbol;
        if (!readAt(file, symbols.sh_offset + at, symbol))
            return {};
        // Comparing the distance from st_value, rather than computing st_value + st_size, cannot
        // overflow. For st_value 0x1000 and size 0x20, 0x101f matches and 0x1020 does not; a
        // zero-size symbol never matches.
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || address < symbol.st_value ||
            address - symbol.st_value >= symbol.st_size || symbol.st_name >= names.sh_size)
            continue;
        const char* const start = file.data() + names.sh_offset + symbol.st_name;
        const size_t room = names.sh_size - symbol.st_name;
        // The whole string table must lie inside the file before a name is read. strnlen then
        // stops at the table's end even when the name has no terminator.
        if (names.sh_offset + names.sh_size > file.size())
            return {};
        return std::string(start, strnlen(start, room));
    }
    return {};
}

} // namespace

std::string functionAtOffset(const std::string& binaryPath, uint64_t offset) {
    std::ifstream stream(binaryPath, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(stream),
                                 std::istreambuf_iterator<char>()};
    Elf64_Ehdr header;
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    // A shared object's first segment is laid at address 0, so a load-relative offset is an
    // address of the file's own.
    std::string found;
    // The full symbol table is tried first because it also names functions the binary does not
    // export. The dynamic table is the fallback when the full table has been stripped.
    for (const uint32_t kind : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (uint16_t index = 0; index < header.e_shnum && found.empty(); ++index) {
            Elf64_Shdr section;
            Elf64_Shdr names;
            if (!readAt(file, header.e_shoff + uint64_t{index} * sizeof(Elf64_Shdr), section) ||
                section.sh_type != kind ||
                !readAt(file, header.e_shoff + uint64_t{section.sh_link} * sizeof(Elf64_Shdr),
                        names))
                continue;
            found = functionIn(file, section, names, offset);
        }
        if (!found.empty())
            break;
    }
    return found;
}
