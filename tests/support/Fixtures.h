// Small builders for frames and tuning files shared by the tests.
#ifndef LUNAVEL_TESTS_FIXTURES_H
#define LUNAVEL_TESTS_FIXTURES_H

#include <cstdint>
#include <string>

#include "SmoothAlgo.h"

namespace lunavel::testing {

// A frame on a 1920x1080 tracking input, EIS input and EIS output alike,
// rotation 0, no corner offsets, crop 400x300.
SmoothInfo makeFrame(int64_t frameIndex, float x, float y);

// Geometry setter for the frames above.
SmoothInfo withGeometry(SmoothInfo frame, int32_t trackingW, int32_t trackingH, int32_t eisInW, int32_t eisInH,
                        int32_t eisOutW, int32_t eisOutH);

// A file with the given content in a fresh temporary folder; both go with the object.
class TempFile {
public:
    explicit TempFile(const std::string& content, const std::string& name = "tuning.xml");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string path_;
};

// A fresh temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // With a trailing "/".
    std::string path() const { return path_ + "/"; }
    const std::string& bare() const { return path_; }

private:
    std::string path_;
};

// A path where no file exists, for engines that must run on the built-in defaults.
inline const char* kNoTuningFile = "/nonexistent/lunavel/pq_smooth.xml";

std::string readWholeFile(const std::string& path);

}  // namespace lunavel::testing

#endif  // LUNAVEL_TESTS_FIXTURES_H
