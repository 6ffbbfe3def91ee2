// The shipped shared object as a host's loader sees it: what it exports, what it was built for, and how its
// segments are aligned.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ElfFile.h"

namespace {

using lunavel::abi::ElfImage;
using lunavel::abi::ElfSymbol;

class SharedObject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        auto read = lunavel::abi::readElf64(LUNAVEL_SHARED_OBJECT_PATH, &error);
        ASSERT_TRUE(read.has_value()) << LUNAVEL_SHARED_OBJECT_PATH << ": " << error;
        image = new ElfImage(std::move(*read));
    }
    static void TearDownTestSuite() {
        delete image;
        image = nullptr;
    }
    void SetUp() override { ASSERT_NE(image, nullptr); }

    static ElfImage* image;
};

ElfImage* SharedObject::image = nullptr;

TEST_F(SharedObject, ExportsExactlyTheThreeUnmangledFunctions) {
    std::vector<std::string> names;
    for (const ElfSymbol& symbol : lunavel::abi::exportedSymbols(*image)) {
        SCOPED_TRACE(symbol.name);
        EXPECT_EQ(symbol.type, STT_FUNC);
        EXPECT_EQ(symbol.binding, STB_GLOBAL);
        EXPECT_EQ(symbol.visibility, STV_DEFAULT);
        names.push_back(symbol.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"createSmoothAlgo", "getSmoothCropWindow", "reset"}));
}

// Log lines reach the platform's liblog in the host process; the object carries no logger of its own.
TEST_F(SharedObject, NeedsTheLogFromOutside) {
    const auto& symbols = image->dynamicSymbols;
    const bool importsLog = std::any_of(symbols.begin(), symbols.end(), [](const ElfSymbol& symbol) {
        return symbol.name == "__android_log_vprint" && symbol.sectionIndex == SHN_UNDEF;
    });
    EXPECT_TRUE(importsLog);
}

TEST_F(SharedObject, IsASharedObjectForTheTargetItWasBuiltFor) {
    EXPECT_EQ(image->fileType, ET_DYN);
#if defined(__aarch64__)
    EXPECT_EQ(image->machine, EM_AARCH64);
#elif defined(__x86_64__)
    EXPECT_EQ(image->machine, EM_X86_64);
#endif
}

// Current 64-bit Arm Android devices run with 16 KB pages; an object whose LOAD segments are aligned for 4 KB
// pages does not load there.
TEST_F(SharedObject, LoadSegmentsAreAlignedFor16KiBPagesOnAarch64) {
    if (image->machine != EM_AARCH64) {
        GTEST_SKIP() << "only aarch64 objects are linked for 16 KB pages";
    }
    int loads = 0;
    for (const auto& segment : image->segments) {
        if (segment.type != PT_LOAD) {
            continue;
        }
        ++loads;
        SCOPED_TRACE(::testing::Message() << "LOAD at offset 0x" << std::hex << segment.offset);
        EXPECT_EQ(segment.alignment, 0x4000u);
        EXPECT_EQ(segment.offset % 0x4000u, segment.virtualAddress % 0x4000u);
    }
    EXPECT_GE(loads, 2);
}

// One version, the project's: the SONAME names its major number and the object carries the whole of it as text.
TEST_F(SharedObject, CarriesItsVersion) {
    const std::string version = LUNAVEL_VERSION;
    EXPECT_EQ(image->soname, "libcamera_Lunavel.so." + version.substr(0, version.find('.')));

    std::ifstream in(LUNAVEL_SHARED_OBJECT_PATH, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(bytes.find(std::string("libcamera_Lunavel version ") + version + '\0'), std::string::npos);
}

}  // namespace
