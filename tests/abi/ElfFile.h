// A small reader of 64-bit little-endian ELF files (x86-64 and aarch64 objects alike): the header's
// machine and type, the program headers, the dynamic symbol table and the SONAME. Every offset and size is checked
// against the file before it is read, so a damaged or foreign file gives an error, never a crash.
#ifndef LUNAVEL_TESTS_ABI_ELF_FILE_H
#define LUNAVEL_TESTS_ABI_ELF_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lunavel::abi {

struct ElfSegment {
    uint32_t type;  // PT_LOAD, PT_DYNAMIC, ...
    uint32_t flags;
    uint64_t offset;
    uint64_t virtualAddress;
    uint64_t fileSize;
    uint64_t memorySize;
    uint64_t alignment;
};

struct ElfSymbol {
    std::string name;
    uint8_t binding;        // STB_LOCAL, STB_GLOBAL, STB_WEAK, ...
    uint8_t type;           // STT_FUNC, STT_OBJECT, ...
    uint8_t visibility;     // STV_DEFAULT, STV_HIDDEN, ...
    uint16_t sectionIndex;  // SHN_UNDEF for a symbol the object needs from elsewhere
};

struct ElfImage {
    uint16_t machine;   // EM_X86_64, EM_AARCH64, ...
    uint16_t fileType;  // ET_DYN for a shared object
    std::vector<ElfSegment> segments;
    std::vector<ElfSymbol> dynamicSymbols;  // without the null symbol at index 0
    std::string soname;                     // DT_SONAME; empty when the object has none
};

// Parses the bytes of an ELF file. On failure returns nothing and, when `error` is given, says why.
std::optional<ElfImage> parseElf64(const std::vector<unsigned char>& bytes, std::string* error = nullptr);
std::optional<ElfImage> readElf64(const std::string& path, std::string* error = nullptr);

// Defined symbols that other objects can bind to: not local, not undefined.
std::vector<ElfSymbol> exportedSymbols(const ElfImage& image);

}  // namespace lunavel::abi

#endif  // LUNAVEL_TESTS_ABI_ELF_FILE_H
