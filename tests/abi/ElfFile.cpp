/*
 * Turns the raw bytes of an ELF64 file into an ElfImage by copying records out of a byte vector.
 * parseElf64 checks the header, then runs the segment, symbol and SONAME readers in turn on one
 * image; the first that fails ends the parse and the image is dropped. The readers share one
 * pattern: fits proves a range, and recordAt then copies from it with no check of its own, so that
 * order must be kept. readElf64 adds only the loading from disk, and exportedSymbols works on a
 * finished image.
 */
#include "ElfFile.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace lunavel::abi {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the reader copies little-endian records as they are");

// Returns false in all cases, so that a reader can report and leave in one statement. A null error
// drops the message but not the failure.
bool fail(std::string* error, const char* why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

// True when [offset, offset + count * size) lies inside the file.
bool fits(const std::vector<unsigned char>& bytes, uint64_t offset, uint64_t count, uint64_t size) {
    // Dividing the remaining bytes avoids the product count * size, which could overflow. The
    // offset is tested first because the subtraction would wrap otherwise. With 100 bytes, offset
    // 40 and size 24, 60 / 24 gives 2, so a count of 3 is refused.
    if (offset > bytes.size() || (size != 0 && count > (bytes.size() - offset) / size)) {
        return false;
    }
    return true;
}

// Copies instead of casting the pointer, since an offset taken from the file need not be aligned
// for Record. The caller must have checked the range.
template <typename Record>
Record recordAt(const std::vector<unsigned char>& bytes, uint64_t offset) {
    Record record;
    std::memcpy(&record, bytes.data() + offset, sizeof(Record));
    return record;
}

bool readSegments(const std::vector<unsigned char>& bytes, const Elf64_Ehdr& header, ElfImage& image,
                  std::string* error) {
    // A file without program headers is accepted before the entry size is looked at, as that field
    // may then be 0.
    if (header.e_phnum == 0) {
        return true;
    }
    // The size must match exactly because the loop below steps through the table by
    // sizeof(Elf64_Phdr), not by e_phentsize.
    if (header.e_phentsize != sizeof(Elf64_Phdr)) {
        return fail(error, "unexpected program header size");
    }
    if (!fits(bytes, header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr))) {
        return fail(error, "program headers lie outside the file");
    }
    for (uint64_t i = 0; i < header.e_phnum; ++i) {
        const auto segment = recordAt<Elf64_Phdr>(bytes, header.e_phoff + i * sizeof(Elf64_Phdr));
        image.segments.push_back(ElfSegment{segment.p_type, segment.p_flags, segment.p_offset, segment.p_vaddr,
                                            segment.p_filesz, segment.p_memsz, segment.p_align});
    }
    return true;
}

bool readDynamicSymbols(const std::vector<unsigned char>& bytes, const Elf64_Ehdr& header, ElfImage& image,
                        std::string* error) {
    // Without section headers there are no symbols to find; the image keeps an empty list, and the
    // loop in readSoname does not run either.
    if (header.e_shnum == 0) {
        return true;
    }
    if (header.e_shentsize != sizeof(Elf64_Shdr)) {
        return fail(error, "unexpected section header size");
    }
    if (!fits(bytes, header.e_shoff, header.e_shnum, sizeof(Elf64_Shdr))) {
        return fail(error, "section headers lie outside the file");
    }
    // Relies on the table check above, so an index must be below e_shnum.
    const auto section = [&](uint64_t index) {
        return recordAt<Elf64_Shdr>(bytes, header.e_shoff + index * sizeof(Elf64_Shdr));
    };
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) {
            continue;
        }
        // sh_link comes from the file and is used as a section index just below, so it is bounded
        // here first.
        if (symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= header.e_shnum) {
            return fail(error, "malformed dynamic symbol table");
        }
        const Elf64_Shdr names = section(symbols.sh_link);
        // The division rounds down, so trailing bytes too few for a whole symbol are ignored.
        const uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
        if (!fits(bytes, symbols.sh_offset, count, sizeof(Elf64_Sym)) ||
            !fits(bytes, names.sh_offset, names.sh_size, 1)) {
            return fail(error, "dynamic symbols lie outside the file");
        }
        const char* nameTable = reinterpret_cast<const char*>(bytes.data() + names.sh_offset);
        // Starts at 1 to leave out the null symbol; an empty table has count 0 and skips the loop.
        for (uint64_t s = 1; s < count; ++s) {
            const auto symbol = recordAt<Elf64_Sym>(bytes, symbols.sh_offset + s * sizeof(Elf64_Sym));
            if (symbol.st_name >= names.sh_size) {
                return fail(error, "symbol name outside its string table");
            }
            const char* name = nameTable + symbol.st_name;
            // The search stops at the end of the string table, so a name that lacks its NUL is
            // reported and not read on into whatever follows the table.
            const void* end = std::memchr(name, '\0', names.sh_size - symbol.st_name);
            if (end == nullptr) {
                return fail(error, "unterminated symbol name");
            }
            image.dynamicSymbols.push_back(ElfSymbol{std::string(name, static_cast<const char*>(end)),
                                                     static_cast<uint8_t>(ELF64_ST_BIND(symbol.st_info)),
                                                     static_cast<uint8_t>(ELF64_ST_TYPE(symbol.st_info)),
                                                     static_cast<uint8_t>(ELF64_ST_VISIBILITY(symbol.st_other)),
                                                     symbol.st_shndx});
        }
    }
    return true;
}

// The NUL-terminated text at `offset` of the string table `names`, or nothing when it does not fit.
std::optional<std::string> textAt(const std::vector<unsigned char>& bytes, const Elf64_Shdr& names, uint64_t offset) {
    // The offset test must come before the pointer is formed and also keeps the length given to
    // memchr above 0. An empty string table therefore yields nothing, even for offset 0.
    if (!fits(bytes, names.sh_offset, names.sh_size, 1) || offset >= names.sh_size) {
        return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(bytes.data() + names.sh_offset + offset);
    const void* end = std::memchr(text, '\0', names.sh_size - offset);
    if (end == nullptr) {
        return std::nullopt;
    }
    return std::string(text, static_cast<const char*>(end));
}

// Must run after readDynamicSymbols, whose checks make the section header reads here valid. An
// object with no dynamic section or no SONAME entry still succeeds and leaves soname empty.
bool readSoname(const std::vector<unsigned char>& bytes, const Elf64_Ehdr& header, ElfImage& image,
                std::string* error) {
    // The section headers were checked by readDynamicSymbols.
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
        const auto dynamic = recordAt<Elf64_Shdr>(bytes, header.e_shoff + i * sizeof(Elf64_Shdr));
        if (dynamic.sh_type != SHT_DYNAMIC) {
            continue;
        }
        if (dynamic.sh_entsize != sizeof(Elf64_Dyn) || dynamic.sh_link >= header.e_shnum) {
            return fail(error, "malformed dynamic section");
        }
        const uint64_t count = dynamic.sh_size / sizeof(Elf64_Dyn);
        if (!fits(bytes, dynamic.sh_offset, count, sizeof(Elf64_Dyn))) {
            return fail(error, "dynamic section lies outside the file");
        }
        const auto names = recordAt<Elf64_Shdr>(bytes, header.e_shoff + dynamic.sh_link * sizeof(Elf64_Shdr));
        for (uint64_t d = 0; d < count; ++d) {
            const auto entry = recordAt<Elf64_Dyn>(bytes, dynamic.sh_offset + d * sizeof(Elf64_Dyn));
            // DT_NULL marks the end of the entries; the section may be larger than the part in
            // use.
            if (entry.d_tag == DT_NULL) {
                break;
            }
            if (entry.d_tag == DT_SONAME) {
                // The linked string table is checked only here, so its range matters only when a
                // SONAME entry exists. If there are several, the last one read stays.
                const std::optional<std::string> name = textAt(bytes, names, entry.d_un.d_val);
                if (!name) {
                    return fail(error, "SONAME outside its string table");
                }
                image.soname = *name;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<ElfImage> parseElf64(const std::vector<unsigned char>& bytes, std::string* error) {
    // Also covers an empty vector, so the header copy below has its full 64 bytes.
    if (!fits(bytes, 0, 1, sizeof(Elf64_Ehdr))) {
        fail(error, "shorter than an ELF64 header");
        return std::nullopt;
    }
    const auto header = recordAt<Elf64_Ehdr>(bytes, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        fail(error, "not an ELF file");
        return std::nullopt;
    }
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
        fail(error, "not a little-endian ELF64 file");
        return std::nullopt;
    }
    ElfImage image{header.e_machine, header.e_type, {}, {}, {}};
    // The short-circuit keeps the order and preserves the first failure's message.
    if (!readSegments(bytes, header, image, error) || !readDynamicSymbols(bytes, header, image, error) ||
        !readSoname(bytes, header, image, error)) {
        return std::nullopt;
    }
    return image;
}

std::optional<ElfImage> readElf64(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, "cannot open the file");
        return std::nullopt;
    }
    // The whole file is held in memory; an empty one is then refused by parseElf64 as too short.
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseElf64(bytes, error);
}

std::vector<ElfSymbol> exportedSymbols(const ElfImage& image) {
    std::vector<ElfSymbol> exported;
    for (const ElfSymbol& symbol : image.dynamicSymbols) {
        // Weak symbols pass as well as global ones, since only local binding is excluded.
        if (symbol.binding != STB_LOCAL && symbol.sectionIndex != SHN_UNDEF) {
            exported.push_back(symbol);
        }
    }
    return exported;
}

}  // namespace lunavel::abi
