// The numpy records of the module: a frame (the library's SmoothInfo under the CSV reader's column names, and what
// a capture holds between frames) and a result (a row of results.csv), and their conversions.
#ifndef LUNAVEL_PYTHON_FRAMES_H
#define LUNAVEL_PYTHON_FRAMES_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <type_traits>

#include "SmoothAlgo.h"
#include "read/Input.h"
#include "run/Runner.h"

namespace lunavel::python {

// What a row of a frames array is.
enum class RowKind : int8_t { Frame = 0, Reset = 1, NewEngine = 2 };

// One row of a frames array, laid out as the array's dtype says; the frame record comes first, byte for byte.
struct FrameRow {
    SmoothInfo info;
    int8_t event;  // a RowKind
    // NewEngine rows: the creation values the log shows, -1 where it shows none.
    int32_t delayNum;
    int32_t platform;
    int32_t streamType;
};
static_assert(std::is_standard_layout_v<FrameRow>, "FrameRow is read straight from numpy buffers");

// One row of a results array: the columns of results.csv.
struct ResultRow {
    int64_t frameIndex;
    int32_t ret;
    bool isResultValid;
    float cropCenterX;  // NaN without a result
    float cropCenterY;
    int32_t cropWindowWidth;  // 0 without a result
    int32_t cropWindowHeight;
};
static_assert(std::is_standard_layout_v<ResultRow>, "ResultRow is written straight into numpy buffers");

pybind11::dtype frameDtype();
// A 1-D array of N rows of DTYPE.
pybind11::array arrayOf(const pybind11::dtype& dtype, std::size_t n);
pybind11::dtype resultDtype();

// As results.csv has it: a result's own frameIndex and window, else the given record's frameIndex.
ResultRow resultRow(int32_t ret, int64_t givenFrameIndex, const SmoothOutput& output);

// N frames numbered from 0 with the tool's default sizes, no subject and no EIS displacement.
pybind11::array frameTemplate(std::size_t n);

// A frames array of frameDtype(), 1-D; throws pybind11::type_error / value_error otherwise.
void checkFrames(const pybind11::array& frames);

// Rows with event Frame.
std::size_t frameCount(const pybind11::array& frames);

// The stream's events as rows, and back.
pybind11::array framesOfStream(const replay::Stream& stream);
replay::Stream streamOfFrames(const pybind11::array& frames, const std::string& name);

// The rows of results.csv for a run.
pybind11::array resultsOfRun(const replay::RunResult& run);

}  // namespace lunavel::python

#endif  // LUNAVEL_PYTHON_FRAMES_H
