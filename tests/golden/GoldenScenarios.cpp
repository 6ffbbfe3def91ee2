#include "GoldenScenarios.h"

#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/Smooth.h"

namespace lunavel::golden {

namespace {

// Small offsets that keep a still subject inside the default static threshold (20 px of spread).
constexpr float kJitter[] = {0.0f, 1.5f, -2.0f, 0.75f, -1.25f, 2.25f, -0.5f};

float jitter(int i) { return kJitter[i % 7]; }

// Builds a scenario's steps: `current` is the record of the next frame, edited between frames.
class Steps {
public:
    Steps() {
        setGeometry(1920, 1080, 1920, 1080, 1920, 1080);
        current.recordStatus = 1;
        setCrop(400, 300);
    }

    void setGeometry(int32_t trackingW, int32_t trackingH, int32_t eisInW, int32_t eisInH, int32_t eisOutW,
                     int32_t eisOutH) {
        current.trackingInfo.trackingInputWidth = trackingW;
        current.trackingInfo.trackingInputHeight = trackingH;
        current.eisInfo.eisInputWidth = eisInW;
        current.eisInfo.eisInputHeight = eisInH;
        current.eisInfo.eisOutputWidth = eisOutW;
        current.eisInfo.eisOutputHeight = eisOutH;
    }

    void setCrop(int32_t width, int32_t height) {
        current.trackingInfo.cropWindowWidth = width;
        current.trackingInfo.cropWindowHeight = height;
    }

    void frame(float x, float y) {
        current.frameIndex = nextIndex++;
        current.trackingInfo.centerPoint = Point2f{x, y};
        steps.push_back(GoldenStep{false, current});
    }

    // A frame with recordStatus 0: repeated under streamType 1, an ordinary frame otherwise.
    void statusZeroFrame(float x, float y) {
        current.recordStatus = 0;
        frame(x, y);
        current.recordStatus = 1;
    }

    void reset() { steps.push_back(GoldenStep{true, SmoothInfo{}}); }

    SmoothInfo current{};
    std::vector<GoldenStep> steps;
    int64_t nextIndex = 100;
};

// Still, then moving towards the right edge (the gate opens through the ramp and the window is clamped),
// then still again (the ramp closes the gate). recordStatus 0 means nothing without streamType 1.
GoldenScenario delayZeroGateRampEdge() {
    Steps s;
    for (int i = 0; i < 8; ++i) {
        if (i == 3 || i == 5) {
            s.statusZeroFrame(960.0f + jitter(i), 540.0f + jitter(i + 3));
        } else {
            s.frame(960.0f + jitter(i), 540.0f + jitter(i + 3));
        }
    }
    for (int i = 1; i <= 10; ++i) {
        s.frame(960.0f + 85.0f * static_cast<float>(i), 540.0f + 12.0f * static_cast<float>(i));
    }
    for (int i = 0; i < 10; ++i) {
        s.frame(1810.0f + jitter(i), 660.0f + jitter(i + 1));
    }
    return {"delay0_gate_ramp_edge", AlgoInfo{0, 7, 0}, "", s.steps};
}

// Moving towards the top-left corner (clamped at the low edges) while the crop changes shape every frame:
// wide, tall (aspect transposed), larger than the output, empty and negative.
GoldenScenario delayOneCropsLowEdge() {
    Steps s;
    const int32_t crops[][2] = {{400, 300}, {300, 600}, {2500, 1500}, {1920, 1080}, {100, 100},
                                {0, 0},     {-50, 40},  {1080, 1920}, {640, 360},   {401, 299}};
    for (int i = 0; i < 14; ++i) {
        s.setCrop(crops[i % 10][0], crops[i % 10][1]);
        s.frame(700.0f - 70.0f * static_cast<float>(i), 400.0f - 45.0f * static_cast<float>(i));
    }
    return {"delay1_crops_low_edge", AlgoInfo{1, 0, 0}, "", s.steps};
}

// Tracking at half the EIS input's scale, an EIS output with margins (odd ones in the second half: half-pixel
// shifts), corner offsets, and every rotation code in turn.
GoldenScenario delayTwoRotationsCorners() {
    Steps s;
    s.setGeometry(960, 540, 1920, 1080, 1728, 972);
    s.setCrop(200, 150);
    const Point2f corners[4] = {{1.5f, -0.75f}, {0.25f, 0.5f}, {-1.0f, 2.0f}, {0.125f, -0.25f}};
    for (int c = 0; c < 4; ++c) {
        s.current.eisInfo.cornerPointsDiff[c] = corners[c];
    }
    const Point2f path[] = {{480.0f, 270.0f}, {490.5f, 268.25f}, {505.0f, 280.0f}, {470.25f, 300.5f},
                            {455.0f, 260.0f}, {520.75f, 250.0f}, {530.0f, 310.0f}, {400.5f, 330.25f}};
    for (int i = 0; i < 16; ++i) {
        if (i == 8) {
            s.setGeometry(960, 540, 1920, 1080, 1727, 971);
        }
        s.current.trackingInfo.rotation = i % 4;
        s.frame(path[i % 8].x, path[i % 8].y + static_cast<float>(i));
    }
    return {"delay2_rotations_corners", AlgoInfo{2, 0, 0}, "", s.steps};
}

// streamType 1: a recordStatus 0 frame repeats the newest buffered record (its frame number, its already
// scaled crop), except with nothing buffered; a (0, 0) centre is refused before the repeat rule applies.
GoldenScenario repeatStreamOne() {
    Steps s;
    s.setGeometry(960, 540, 1920, 1080, 1920, 1080);
    s.setCrop(300, 200);
    s.statusZeroFrame(400.0f, 300.0f);
    for (int i = 1; i <= 4; ++i) {
        s.frame(400.0f + 20.0f * static_cast<float>(i), 300.0f + 5.0f * static_cast<float>(i));
    }
    s.statusZeroFrame(900.0f, 100.0f);
    s.statusZeroFrame(10.0f, 500.0f);
    s.frame(520.0f, 330.0f);
    s.setCrop(500, 250);
    s.statusZeroFrame(0.0f, 0.0f);
    s.statusZeroFrame(600.0f, 350.0f);
    for (int i = 1; i <= 4; ++i) {
        s.frame(600.0f + 15.0f * static_cast<float>(i), 350.0f - 10.0f * static_cast<float>(i));
    }
    s.statusZeroFrame(1.0f, 1.0f);
    return {"repeat_stream1", AlgoInfo{1, 3, 1}, "", s.steps};
}

// A (0, 0) centre drops the history but keeps the filter's state; reset drops both. A centre with only one
// coordinate at zero is a valid frame.
GoldenScenario invalidAndReset() {
    Steps s;
    for (int i = 0; i < 7; ++i) {
        s.frame(800.0f + 30.0f * static_cast<float>(i), 500.0f + jitter(i));
    }
    s.frame(0.0f, 0.0f);
    for (int i = 0; i < 6; ++i) {
        s.frame(1000.0f + jitter(i), 520.0f + 25.0f * static_cast<float>(i));
    }
    s.frame(0.0f, 300.0f);
    s.frame(640.0f, 0.0f);
    s.reset();
    s.frame(0.0f, 0.0f);
    for (int i = 0; i < 7; ++i) {
        s.frame(300.0f + jitter(i), 700.0f + jitter(i + 2));
    }
    s.reset();
    s.reset();
    for (int i = 0; i < 3; ++i) {
        s.frame(1500.0f - 40.0f * static_cast<float>(i), 200.0f);
    }
    return {"invalid_and_reset", AlgoInfo{2, 0, 0}, "", s.steps};
}

// Mappings refused for a tracking input wider or taller than the EIS input, or with no size: the frame keeps
// the newest buffered centre (or, as the first frame, the tracker's centre) and its crop is not rescaled.
GoldenScenario refusedMappings() {
    Steps s;
    s.setCrop(300, 200);
    s.setGeometry(2000, 1080, 1920, 1080, 1920, 1080);
    s.frame(700.0f, 400.0f);
    s.setGeometry(960, 540, 1920, 1080, 1920, 1080);
    for (int i = 0; i < 3; ++i) {
        s.frame(450.0f + 10.0f * static_cast<float>(i), 250.0f);
    }
    s.setGeometry(0, 540, 1920, 1080, 1920, 1080);
    s.frame(480.0f, 260.0f);
    s.setGeometry(960, 540, 1920, 500, 1920, 1080);
    s.frame(485.0f, 262.0f);
    s.setGeometry(960, 540, 1920, 1080, 1920, 1080);
    s.frame(490.0f, 264.0f);
    s.setGeometry(960, -540, 1920, 1080, 1920, 1080);
    s.frame(495.0f, 266.0f);
    s.setGeometry(960, 540, 1920, 1080, 1920, 1080);
    for (int i = 0; i < 3; ++i) {
        s.frame(500.0f + 60.0f * static_cast<float>(i), 270.0f);
    }
    return {"refused_mappings", AlgoInfo{0, 0, 0}, "", s.steps};
}

// Tuned buffer length, sigma (truncated to 2), a low static threshold and outputCoordType 1: the fitted
// window is rescaled from EIS output to EIS input pixels.
GoldenScenario tunedRescale() {
    Steps s;
    s.setGeometry(1280, 720, 1920, 1080, 1600, 900);
    s.setCrop(320, 180);
    for (int i = 0; i < 6; ++i) {
        s.frame(640.0f + jitter(i), 360.0f + jitter(i + 4));
    }
    for (int i = 1; i <= 8; ++i) {
        s.frame(640.0f + 35.0f * static_cast<float>(i), 360.0f - 20.0f * static_cast<float>(i));
    }
    for (int i = 0; i < 8; ++i) {
        s.frame(920.0f + jitter(i) * 0.5f, 200.0f + jitter(i + 2) * 0.5f);
    }
    const std::string xml =
        "<Smooth><smoothBufferLen><delay>4</delay><noDelay>3</noDelay></smoothBufferLen>"
        "<gaussianSigma>2.7</gaussianSigma><staticThres>8.5</staticThres><coordinate>1</coordinate></Smooth>";
    return {"tuned_rescale", AlgoInfo{1, 0, 0}, xml, s.steps};
}

// A tuned buffer too short for the delay (raised to delayNum + 2), sigma 0 (all weight on one frame) and a
// static threshold of 0 (every window counts as moving).
GoldenScenario tunedSigmaZeroShortBuffer() {
    Steps s;
    for (int i = 0; i < 5; ++i) {
        s.frame(900.0f + 3.0f * static_cast<float>(i), 500.0f);
    }
    for (int i = 0; i < 5; ++i) {
        s.frame(915.0f, 500.0f + jitter(i));
    }
    const std::string xml =
        "<Smooth><smoothBufferLen><noDelay>1</noDelay></smoothBufferLen><gaussianSigma>0</gaussianSigma>"
        "<staticThres>0</staticThres></Smooth>";
    return {"tuned_sigma0_short_buffer", AlgoInfo{0, 0, 0}, xml, s.steps};
}

// The tuning file for one scenario, in a folder of its own that goes with the object.
class TuningFile {
public:
    explicit TuningFile(const std::string& xml) {
        std::string pattern = (std::filesystem::temp_directory_path() / "lunavel-golden-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        path_ = folder_ + "/pq_smooth.xml";
        std::ofstream(path_, std::ios::binary) << xml;
    }
    ~TuningFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TuningFile(const TuningFile&) = delete;
    TuningFile& operator=(const TuningFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

std::string formatFrameRow(const std::string& name, std::size_t step, int32_t ret, const SmoothOutput& out) {
    char row[256];
    std::snprintf(row, sizeof(row), "%s %zu frame %" PRId32 " %d %" PRId64 " %a %a %" PRId32 " %" PRId32, name.c_str(),
                  step, ret, out.isResultValid ? 1 : 0, out.frameIndex, static_cast<double>(out.cropCenter.x),
                  static_cast<double>(out.cropCenter.y), out.cropWindowWidth, out.cropWindowHeight);
    return row;
}

std::string formatResetRow(const std::string& name, std::size_t step, int32_t ret) {
    return name + " " + std::to_string(step) + " reset " + std::to_string(ret);
}

}  // namespace

std::vector<GoldenScenario> goldenScenarios() {
    return {delayZeroGateRampEdge(), delayOneCropsLowEdge(),     delayTwoRotationsCorners(),
            repeatStreamOne(),       invalidAndReset(),          refusedMappings(),
            tunedRescale(),          tunedSigmaZeroShortBuffer()};
}

std::vector<std::string> runScenario(const GoldenScenario& scenario) {
    EngineOptions options;
    std::unique_ptr<TuningFile> tuning;
    if (scenario.tuningXml.empty()) {
        options.tuningPath = "/nonexistent/lunavel/pq_smooth.xml";
    } else {
        tuning = std::make_unique<TuningFile>(scenario.tuningXml);
        options.tuningPath = tuning->path();
    }
    const std::unique_ptr<SmoothInterface> engine = createSmooth(&scenario.algoInfo, options);
    if (!engine) {
        throw std::runtime_error("no engine for scenario " + scenario.name);
    }

    std::vector<std::string> rows;
    for (std::size_t step = 0; step < scenario.steps.size(); ++step) {
        const GoldenStep& golden = scenario.steps[step];
        if (golden.isReset) {
            rows.push_back(formatResetRow(scenario.name, step, engine->reset()));
            continue;
        }
        SmoothOutput out = kSentinel;
        const int32_t ret = engine->getSmoothCropWindow(&golden.frame, &out);
        rows.push_back(formatFrameRow(scenario.name, step, ret, out));
    }
    return rows;
}

std::string goldenFileText() {
    std::string text =
        "# Golden outputs of the smoothing engine: one row per call of tests/golden/GoldenScenarios.cpp.\n"
        "# Regenerate: cmake --build <build folder> --target lunavel_golden_update\n"
        "# Rows: scenario step frame return isResultValid frameIndex cropCenter.x cropCenter.y width height\n"
        "#       scenario step reset return\n"
        "# Floats are exact (%a). Before each call the output holds 1 -99 -0x1p-1 -0x1p-1 -99 -99; the fields a\n"
        "# call leaves alone keep those values.\n";
    for (const GoldenScenario& scenario : goldenScenarios()) {
        for (const std::string& row : runScenario(scenario)) {
            text += row;
            text += '\n';
        }
    }
    return text;
}

}  // namespace lunavel::golden
