// Arbitrary bytes as the tuning file: engines are built from it and fed a short
// stream of sane frames, which must give well-formed, finite results whatever the
// tuning says.
#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Scenarios.h"
#include "engine/Smooth.h"

namespace lunavel::fuzz {

namespace {

// The buffer length the tuning asks for in the engine's mode, read the way the
// engine reads it; the built-in default when the file is silent.
int64_t tunedBufferLength(const std::string& tuningPath, int32_t delayNum) {
    // Widened before doubling, so a large delayNum can't overflow 32 bits. A delay of 3 gives 7.
    const int64_t fallback = delayNum != 0 ? 2 * static_cast<int64_t>(delayNum) + 1 : 5;
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.LoadFile(tuningPath.c_str()) != tinyxml2::XML_SUCCESS) {
        return fallback;
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement("Smooth");
    const tinyxml2::XMLElement* lengths = root != nullptr ? root->FirstChildElement("smoothBufferLen") : nullptr;
    const tinyxml2::XMLElement* length =
        lengths != nullptr ? lengths->FirstChildElement(delayNum != 0 ? "delay" : "noDelay") : nullptr;
    int value = 0;
    // QueryIntText fails on an empty element or on text that is no number, so both count as
    // silence, like a missing element.
    if (length == nullptr || length->QueryIntText(&value) != tinyxml2::XML_SUCCESS) {
        return fallback;
    }
    // Returned as written, zero and negatives included; feedEngine applies the lower limit.
    return value;
}

bool writeFile(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty input skips fwrite, so data is not touched and an empty file is left behind.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose stands first so the file is closed even after a short write. Its result also counts
    // because buffered bytes may fail only when flushed.
    return std::fclose(file) == 0 && written;
}

std::string describe(int32_t delayNum, int frame, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "delayNum %d, frame %d: %s", delayNum, frame, what);
    return text;
}

bool isFinite(const Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Returns an empty string when every check passes, otherwise a description of the first failure.
std::string feedEngine(const std::string& tuningPath, int32_t delayNum, int32_t streamType) {
    const int64_t tuned = tunedBufferLength(tuningPath, delayNum);
    // The engine needs at least delayNum + 2 slots. With a delay of 3, a tuned 1 becomes 5 while a
    // tuned 9 stays 9.
    const int64_t expectedLength = tuned < delayNum + 2 ? delayNum + 2 : tuned;

    EngineOptions options;
    options.tuningPath = tuningPath;
    const AlgoInfo info{delayNum, 0, streamType};
    std::unique_ptr<SmoothInterface> built = createSmooth(&info, options);
    // Borrowed from built, to look inside the engine. The cast gives null both when nothing was
    // built and when the object is of another type.
    const Smooth* engine = dynamic_cast<const Smooth*>(built.get());
    if (engine == nullptr) {
        return describe(delayNum, -1, "no engine built");
    }
    if (engine->view().bufferLen != expectedLength) {
        return describe(delayNum, -1, "buffer length is not the tuned one");
    }

    // Enough frames for the filter to run several times after one dropped history.
    const int frames = static_cast<int>(expectedLength) + 12;
    uint64_t acceptedSinceDrop = 0;
    for (int i = 0; i < frames; ++i) {
        SmoothInfo frame = saneFrame(100 + i);
        // The first half wobbles by 0, 1 or 2 pixels; the second drifts 4 pixels a frame. With
        // length 5 there are 17 frames, and frame 8 jumps to a drift of 32.
        const float drift = i < frames / 2 ? static_cast<float>(i % 3) : static_cast<float>(i) * 4.0f;
        frame.trackingInfo.centerPoint = Point2f{300.0f + drift, 200.0f + drift * 0.5f};
        // Frames 5, 12, 19 and so on carry status 0. The first comes after frames 3 and 4 refilled
        // the history, so a repeat under streamType 1 has a record to copy.
        frame.recordStatus = i % 7 == 5 ? 0 : 1;
        if (i == 2) {
            frame.trackingInfo.centerPoint = Point2f{0.0f, 0.0f};
        }

        SmoothOutput output{};
        const int32_t ret = built->getSmoothCropWindow(&frame, &output);
        // The refused frame empties the history, so the count restarts and the checks for accepted
        // frames are skipped.
        if (i == 2) {
            acceptedSinceDrop = 0;
            if (ret != -1) {
                return describe(delayNum, i, "a (0, 0) centre was accepted");
            }
            continue;
        }
        ++acceptedSinceDrop;
        if (ret != 0) {
            return describe(delayNum, i, "a sane frame was refused");
        }
        // The count already includes this frame. With a delay of 3, frames 3 to 5 give nothing and
        // frame 6, the fourth since the drop, gives the first result; with no delay every accepted
        // frame gives one.
        if (output.isResultValid != (acceptedSinceDrop > static_cast<uint64_t>(delayNum))) {
            return describe(delayNum, i, "result at the wrong time");
        }
        // One slot must stay free for the next frame: with bufferLen 5, at most 4 frames may
        // remain after a call.
        if (engine->frames().size() >= static_cast<std::size_t>(engine->view().bufferLen)) {
            return describe(delayNum, i, "buffer holds bufferLen frames between calls");
        }
        if (output.isResultValid) {
            // The frame just output lies one before the cursor. It is read only after a valid
            // result, since a cursor of 0 would wrap to a huge index.
            const Point2f smoothed =
                engine->frames()[static_cast<std::size_t>(engine->outputCursor() - 1)].smoothedPoint;
            if (!isFinite(output.cropCenter) || !isFinite(smoothed)) {
                return describe(delayNum, i, "non-finite result from sane frames");
            }
        }
    }
    if (built->reset() != 0) {
        return describe(delayNum, frames, "reset failed");
    }
    return std::string();
}

}  // namespace

// feedEngine runs 12 frames more than the buffer length, so a huge tuned value would make one
// input far too slow.
bool tuningIsSkipped(const std::string& tuningPath, int32_t delayNum) {
    return tunedBufferLength(tuningPath, delayNum) > kLargestFuzzedBufferLength;
}

std::string runTuningScenario(const uint8_t* data, std::size_t size, const std::string& tuningPath) {
    if (!writeFile(tuningPath, data, size)) {
        return "cannot write the tuning file " + tuningPath;
    }
    // The two delays read different elements, noDelay and delay, so one engine may be skipped
    // while the other still runs. The second also covers repeated frames.
    const struct {
        int32_t delayNum;
        int32_t streamType;
    } engines[] = {{0, 0}, {3, 1}};
    for (const auto& e : engines) {
        if (tuningIsSkipped(tuningPath, e.delayNum)) {
            continue;
        }
        std::string failure = feedEngine(tuningPath, e.delayNum, e.streamType);
        if (!failure.empty()) {
            return failure;
        }
    }
    return std::string();
}

}  // namespace lunavel::fuzz
