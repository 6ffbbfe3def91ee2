/*
 * Builds frames with plain default geometry and manages temporary files for the tests. A test
 * starts from a default frame and passes it through the geometry setter when it needs other sizes.
 * Both temporary classes get their folder from one helper and delete it in their destructors, so
 * paths taken from them are good only while the object lives.
 */
#include "support/Fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lunavel::testing {

// Equal sizes mean no scaling between tracking and EIS pixels. The 4:3 crop still differs from the
// 16:9 output.
SmoothInfo makeFrame(int64_t frameIndex, float x, float y) {
    SmoothInfo frame{};
    frame.frameIndex = frameIndex;
    frame.recordStatus = 1;
    frame.eisInfo.eisInputWidth = 1920;
    frame.eisInfo.eisInputHeight = 1080;
    frame.eisInfo.eisOutputWidth = 1920;
    frame.eisInfo.eisOutputHeight = 1080;
    frame.trackingInfo.rotation = 0;
    frame.trackingInfo.trackingInputWidth = 1920;
    frame.trackingInfo.trackingInputHeight = 1080;
    frame.trackingInfo.centerPoint = Point2f{x, y};
    frame.trackingInfo.cropWindowWidth = 400;
    frame.trackingInfo.cropWindowHeight = 300;
    return frame;
}

// Works on its own copy, so the caller's frame is unchanged. Centre and crop keep their numbers
// and are not rescaled.
SmoothInfo withGeometry(SmoothInfo frame, int32_t trackingW, int32_t trackingH, int32_t eisInW, int32_t eisInH,
                        int32_t eisOutW, int32_t eisOutH) {
    frame.trackingInfo.trackingInputWidth = trackingW;
    frame.trackingInfo.trackingInputHeight = trackingH;
    frame.eisInfo.eisInputWidth = eisInW;
    frame.eisInfo.eisInputHeight = eisInH;
    frame.eisInfo.eisOutputWidth = eisOutW;
    frame.eisInfo.eisOutputHeight = eisOutH;
    return frame;
}

namespace {

std::string makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lunavel-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

}  // namespace

// folder_ is declared before path_, so the folder exists before its name is used.
TempFile::TempFile(const std::string& content, const std::string& name)
    : folder_(makeTempFolder()), path_(folder_ + "/" + name) {
    std::ofstream out(path_, std::ios::binary);
    out << content;
}

TempFile::~TempFile() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing from the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

TempFolder::TempFolder() : path_(makeTempFolder()) {}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that can't be opened gives an empty string, just like an empty file.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace lunavel::testing
