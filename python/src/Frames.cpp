/*
 * Maps the engine's C++ records onto numpy structured arrays byte for byte, so rows can be read
 * and written through plain pointers. The dtypes are built from offsetof and sizeof and fix the
 * layout; checkFrames admits just arrays with that layout, and the pointer casts on frames from
 * Python rest on it. On top of this, streams become frames arrays and back, and engine calls
 * become result rows. Creating arrays needs the interpreter lock.
 */
#include "Frames.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "read/CsvReader.h"
#include "write/ResultsCsv.h"

namespace py = pybind11;

namespace lunavel::python {

namespace {

// Offset and numpy type of each of SmoothInfo's fields, in the order of the CSV reader's column names.
struct FieldPlace {
    std::size_t offset;
    const char* format;
};

// The order here must follow csvColumnNames by hand, as names and places are paired by position.
// It yields 21 places: 6 up to the EIS sizes, 8 for the corners and 7 for tracking.
std::vector<FieldPlace> framePlaces() {
    const std::size_t eis = offsetof(SmoothInfo, eisInfo);
    const std::size_t tracking = offsetof(SmoothInfo, trackingInfo);
    std::vector<FieldPlace> places = {
        {offsetof(SmoothInfo, frameIndex), "<i8"},        {offsetof(SmoothInfo, recordStatus), "<i4"},
        {eis + offsetof(EisInfo, eisInputWidth), "<i4"},  {eis + offsetof(EisInfo, eisInputHeight), "<i4"},
        {eis + offsetof(EisInfo, eisOutputWidth), "<i4"}, {eis + offsetof(EisInfo, eisOutputHeight), "<i4"},
    };
    for (std::size_t corner = 0; corner < 4; ++corner) {
        // x and y of each corner alternate. With cornerPointsDiff at byte 28 of SmoothInfo, corner
        // 2 gives 28 + 2 x 8 = 44 for x and 48 for y.
        const std::size_t at = eis + offsetof(EisInfo, cornerPointsDiff) + corner * sizeof(Point2f);
        places.push_back({at + offsetof(Point2f, x), "<f4"});
        places.push_back({at + offsetof(Point2f, y), "<f4"});
    }
    const std::size_t centre = tracking + offsetof(TrackingInfo, centerPoint);
    places.insert(places.end(), {
                                    {tracking + offsetof(TrackingInfo, rotation), "<i4"},
                                    {tracking + offsetof(TrackingInfo, trackingInputWidth), "<i4"},
                                    {tracking + offsetof(TrackingInfo, trackingInputHeight), "<i4"},
                                    {centre + offsetof(Point2f, x), "<f4"},
                                    {centre + offsetof(Point2f, y), "<f4"},
                                    {tracking + offsetof(TrackingInfo, cropWindowWidth), "<i4"},
                                    {tracking + offsetof(TrackingInfo, cropWindowHeight), "<i4"},
                                });
    return places;
}

// A record of NAMES at PLACES, SIZE bytes long.
py::dtype recordDtype(const std::vector<std::string>& names, const std::vector<FieldPlace>& places, std::size_t size,
                      const char* what) {
    // Compares the counts alone, not the order, so a new field needs its name and its place at the
    // same position in both lists.
    if (names.size() != places.size()) {
        throw std::logic_error(std::string(what) + ": the names and the fields do not pair up");
    }
    py::list n, f, o;
    for (std::size_t i = 0; i < names.size(); ++i) {
        n.append(names[i]);
        f.append(places[i].format);
        o.append(places[i].offset);
    }
    // The explicit size makes numpy step by the C++ struct, trailing padding included, and the
    // offsets skip the inner gaps: in FrameRow event sits at byte 88 and delayNum at 92, with
    // three bytes unused between them.
    return py::dtype(n, f, o, static_cast<py::ssize_t>(size));
}

py::dtype buildFrameDtype() {
    std::vector<std::string> names = replay::csvColumnNames();
    std::vector<FieldPlace> places = framePlaces();
    names.insert(names.end(), {"event", "delayNum", "platform", "streamType"});
    places.insert(places.end(), {{offsetof(FrameRow, event), "i1"},
                                 {offsetof(FrameRow, delayNum), "<i4"},
                                 {offsetof(FrameRow, platform), "<i4"},
                                 {offsetof(FrameRow, streamType), "<i4"}});
    return recordDtype(names, places, sizeof(FrameRow), "the CSV reader's columns and SmoothInfo");
}

py::dtype buildResultDtype() {
    // The column names are results.csv's header.
    std::vector<std::string> names;
    std::stringstream header(replay::kResultsHeader);
    // Splits at commas alone, so the header must carry no line break or spaces: they would become
    // part of a field name.
    for (std::string name; std::getline(header, name, ',');) {
        names.push_back(name);
    }
    const std::vector<FieldPlace> places = {
        {offsetof(ResultRow, frameIndex), "<i8"},       {offsetof(ResultRow, ret), "<i4"},
        {offsetof(ResultRow, isResultValid), "?"},      {offsetof(ResultRow, cropCenterX), "<f4"},
        {offsetof(ResultRow, cropCenterY), "<f4"},      {offsetof(ResultRow, cropWindowWidth), "<i4"},
        {offsetof(ResultRow, cropWindowHeight), "<i4"},
    };
    return recordDtype(names, places, sizeof(ResultRow), "results.csv's columns and the result record");
}

// mutable_data throws for a read-only array; this overload serves arrays that were just created
// here.
FrameRow* rows(py::array& frames) { return static_cast<FrameRow*>(frames.mutable_data()); }

// Chosen for const arrays, so read-only input from Python is accepted.
const FrameRow* rows(const py::array& frames) { return static_cast<const FrameRow*>(frames.data()); }

}  // namespace

// Kept for the life of the process: released at exit, they would be released after the interpreter.
py::dtype frameDtype() {
    static const py::dtype* dtype = new py::dtype(buildFrameDtype());
    return *dtype;
}

py::dtype resultDtype() {
    static const py::dtype* dtype = new py::dtype(buildResultDtype());
    return *dtype;
}

// The rows come uninitialised, as from numpy.empty; callers have to write every one.
py::array arrayOf(const py::dtype& dtype, std::size_t n) {
    return py::array(dtype, std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
}

ResultRow resultRow(int32_t ret, int64_t givenFrameIndex, const SmoothOutput& output) {
    ResultRow row{};
    row.ret = ret;
    if (output.isResultValid) {
        row.frameIndex = output.frameIndex;
        row.isResultValid = true;
        row.cropCenterX = output.cropCenter.x;
        row.cropCenterY = output.cropCenter.y;
        row.cropWindowWidth = output.cropWindowWidth;
        row.cropWindowHeight = output.cropWindowHeight;
    } else {
        // Covers refused frames and accepted ones whose result is not ready yet: with a delay of 2
        // the first accepted frame returns ret 0 and no result, and the row then carries the index
        // of the frame just given, not of an earlier one.
        row.frameIndex = givenFrameIndex;
        row.cropCenterX = std::numeric_limits<float>::quiet_NaN();
        row.cropCenterY = std::numeric_limits<float>::quiet_NaN();
    }
    return row;
}

py::array frameTemplate(std::size_t n) {
    py::array frames = arrayOf(frameDtype(), n);
    FrameRow* out = rows(frames);
    const replay::Geometry geometry;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = FrameRow{replay::frameWithGeometry(static_cast<int64_t>(i), geometry),
                          static_cast<int8_t>(RowKind::Frame), -1, -1, -1};
    }
    return frames;
}

void checkFrames(const py::array& frames) {
    // Checked first: everything below reads the buffer as FrameRow, which is meaningless under
    // another dtype.
    if (!frames.dtype().equal(frameDtype())) {
        throw py::type_error("frames must have lunavel.FRAME_DTYPE; lunavel.as_frames converts other arrays");
    }
    if (frames.ndim() != 1) {
        throw py::value_error("frames must be a 1-D array; got " + std::to_string(frames.ndim()) + " dimensions");
    }
    // A slice such as frames[::2] has a stride of 208 instead of 104 bytes and would be misread
    // through a plain pointer. An empty array is let through, since its stride is never used.
    if (frames.shape(0) > 0 && frames.strides(0) != static_cast<py::ssize_t>(sizeof(FrameRow))) {
        throw py::value_error("frames must be contiguous (numpy.ascontiguousarray)");
    }
    const FrameRow* in = rows(frames);
    for (py::ssize_t i = 0; i < frames.shape(0); ++i) {
        // Ensures that later casts to RowKind hit an enumerator, as the switches on it have no
        // default.
        if (in[i].event < 0 || in[i].event > static_cast<int8_t>(RowKind::NewEngine)) {
            throw py::value_error("frames[" + std::to_string(i) +
                                  "]: event must be 0 (frame), 1 (reset) or 2 (new "
                                  "engine); got " +
                                  std::to_string(in[i].event));
        }
    }
}

std::size_t frameCount(const py::array& frames) {
    const FrameRow* in = rows(frames);
    std::size_t count = 0;
    for (py::ssize_t i = 0; i < frames.shape(0); ++i) {
        count += in[i].event == static_cast<int8_t>(RowKind::Frame) ? 1 : 0;
    }
    return count;
}

py::array framesOfStream(const replay::Stream& stream) {
    py::array frames = arrayOf(frameDtype(), stream.events.size());
    FrameRow* out = rows(frames);
    for (std::size_t i = 0; i < stream.events.size(); ++i) {
        const replay::Event& event = stream.events[i];
        // Zeroed, so reset and new-engine rows have an all-zero frame record instead of leftover
        // memory.
        FrameRow row{};
        row.delayNum = row.platform = row.streamType = -1;
        switch (event.kind) {
            case replay::EventKind::Frame:
                row.info = event.frame;
                row.event = static_cast<int8_t>(RowKind::Frame);
                break;
            case replay::EventKind::Reset: row.event = static_cast<int8_t>(RowKind::Reset); break;
            case replay::EventKind::NewEngine:
                row.event = static_cast<int8_t>(RowKind::NewEngine);
                // Without creation values in the log the row keeps -1 in all three, which
                // streamOfFrames reads back as unset.
                if (event.algoInfo) {
                    row.delayNum = event.algoInfo->delayNum;
                    row.platform = event.algoInfo->platform;
                    row.streamType = event.algoInfo->streamType;
                }
                break;
        }
        out[i] = row;
    }
    return frames;
}

replay::Stream streamOfFrames(const py::array& frames, const std::string& name) {
    checkFrames(frames);
    replay::Stream stream;
    stream.name = name;
    stream.format = "frames";
    const FrameRow* in = rows(frames);
    stream.events.reserve(static_cast<std::size_t>(frames.shape(0)));
    for (py::ssize_t i = 0; i < frames.shape(0); ++i) {
        replay::Event event;
        event.line = static_cast<int>(i + 1);
        switch (static_cast<RowKind>(in[i].event)) {
            case RowKind::Frame:
                event.kind = replay::EventKind::Frame;
                event.frame = in[i].info;
                break;
            case RowKind::Reset: event.kind = replay::EventKind::Reset; break;
            case RowKind::NewEngine:
                event.kind = replay::EventKind::NewEngine;
                // delayNum decides whether the creation values count as known. A row with delayNum
                // 7 and streamType -1 gives an AlgoInfo with 7 and 0, as the unknown stream type
                // is raised to 0; platform passes unchanged.
                if (in[i].delayNum >= 0) {
                    event.algoInfo = AlgoInfo{in[i].delayNum, in[i].platform, std::max(in[i].streamType, 0)};
                }
                break;
        }
        stream.events.push_back(event);
    }
    return stream;
}

py::array resultsOfRun(const replay::RunResult& run) {
    py::array results = arrayOf(resultDtype(), run.calls.size());
    ResultRow* out = static_cast<ResultRow*>(results.mutable_data());
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        const replay::CallRecord& call = run.calls[i];
        // One row per call record, through the same resultRow as the live engine, so both arrays
        // follow the same rules.
        out[i] = resultRow(call.ret, call.frameIndex, call.output);
    }
    return results;
}

}  // namespace lunavel::python
