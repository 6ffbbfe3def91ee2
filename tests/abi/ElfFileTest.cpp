// The reader itself: damaged or foreign files give an error, never a crash or a read past the end.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ElfFile.h"

namespace {

// If the file cannot be opened the result is empty; the tests below then stop at their first
// ASSERT instead of reading a header that is not there.
std::vector<unsigned char> sharedObjectBytes() {
    std::ifstream in(LUNAVEL_SHARED_OBJECT_PATH, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Callers name Field explicitly so that exactly the width of the ELF field is overwritten:
// Elf64_Half writes 2 bytes, Elf64_Xword 8. The offset is not checked and must leave room for the
// value.
template <typename Field>
void poke(std::vector<unsigned char>& bytes, std::size_t offset, Field value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

Elf64_Ehdr headerOf(const std::vector<unsigned char>& bytes) {
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    return header;
}

TEST(ElfFile, ReadsTheSharedObject) {
    std::string error;
    const auto image = lunavel::abi::parseElf64(sharedObjectBytes(), &error);
    // Must be an ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(image.has_value()) << error;
    EXPECT_FALSE(image->segments.empty());
    EXPECT_FALSE(image->dynamicSymbols.empty());
    EXPECT_FALSE(image->soname.empty());
}

TEST(ElfFile, RefusesDamagedFiles) {
    const std::vector<unsigned char> good = sharedObjectBytes();
    // headerOf copies a full header without looking at the size, so this has to hold first.
    ASSERT_GT(good.size(), sizeof(Elf64_Ehdr));
    const Elf64_Ehdr header = headerOf(good);

    // The offsets of the dynamic symbol table's and the dynamic section's headers, to damage their fields.
    std::size_t dynsymHeader = 0;
    std::size_t dynamicHeader = 0;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        const std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        std::memcpy(&section, good.data() + at, sizeof(section));
        if (section.sh_type == SHT_DYNSYM) {
            dynsymHeader = at;
        }
        if (section.sh_type == SHT_DYNAMIC) {
            dynamicHeader = at;
        }
    }
    // 0 can stand for not found because the ELF header occupies the start of the file. Without
    // this check the cases below would overwrite that header and fail for another reason.
    ASSERT_NE(dynsymHeader, 0u);
    ASSERT_NE(dynamicHeader, 0u);

    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // Several values probe the limits of the range checks. Cutting at e_shoff leaves an offset
    // equal to the size, which is allowed, with no room for one entry. An e_shoff of 2^64 - 9
    // would wrap if a table size were added to it. A link of 0xffff is never a valid index, as
    // e_shnum has 16 bits and is at most 0xffff.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"cut inside the header", [](auto& b) { b.resize(sizeof(Elf64_Ehdr) - 1); }},
        {"cut inside the program headers", [&](auto& b) { b.resize(header.e_phoff + sizeof(Elf64_Phdr) / 2); }},
        {"cut before the section headers", [&](auto& b) { b.resize(header.e_shoff); }},
        {"not ELF", [](auto& b) { b[1] = 'X'; }},
        {"32-bit class", [](auto& b) { b[EI_CLASS] = ELFCLASS32; }},
        {"big-endian", [](auto& b) { b[EI_DATA] = ELFDATA2MSB; }},
        {"program header count past the end",
         [](auto& b) { poke<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_phnum), 0xffff); }},
        {"section header offset past the end",
         [](auto& b) { poke<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff), ~Elf64_Off{0} - 8); }},
        {"symbol table past the end",
         [&](auto& b) { poke<Elf64_Xword>(b, dynsymHeader + offsetof(Elf64_Shdr, sh_size), ~Elf64_Xword{0}); }},
        {"string table link out of range",
         [&](auto& b) { poke<Elf64_Word>(b, dynsymHeader + offsetof(Elf64_Shdr, sh_link), 0xffffu); }},
        {"dynamic section past the end",
         [&](auto& b) { poke<Elf64_Xword>(b, dynamicHeader + offsetof(Elf64_Shdr, sh_size), ~Elf64_Xword{0}); }},
        {"dynamic string table link out of range",
         [&](auto& b) { poke<Elf64_Word>(b, dynamicHeader + offsetof(Elf64_Shdr, sh_link), 0xffffu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up and each failure comes from
        // one change.
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(lunavel::abi::parseElf64(bytes, &error).has_value());
        // A refusal must also give its reason, so a failure path that forgets to set the message
        // is caught here.
        EXPECT_FALSE(error.empty());
    }
}

// Here the message comes from readElf64 itself, before any bytes reach the parser.
TEST(ElfFile, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(lunavel::abi::readElf64("/nonexistent/lunavel/libcamera_Lunavel.so", &error).has_value());
    EXPECT_FALSE(error.empty());
}

}  // namespace
