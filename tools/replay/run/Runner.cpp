#include "run/Runner.h"

#include <tinyxml2.h>

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "engine/Smooth.h"
#include "read/LogRouter.h"
#include "run/CallLog.h"

namespace lunavel::replay {

namespace {

// What an engine for DELAYNUM built from the tuning file at PATH will take for its frames and its kernel, read
// as the engine reads the file; the buffer length it will use goes to BUFFERLEN.
double engineBytes(const std::string& path, int32_t delayNum, int32_t& bufferLen, bool& tuned) {
    int32_t lengthDelay = delayNum != 0 ? static_cast<int32_t>(2 * static_cast<int64_t>(delayNum) + 1) : 0;
    int32_t lengthNoDelay = delayNum != 0 ? 0 : 5;
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!path.empty() && doc.LoadFile(path.c_str()) == tinyxml2::XML_SUCCESS) {
        if (const tinyxml2::XMLElement* root = doc.FirstChildElement("Smooth")) {
            if (const tinyxml2::XMLElement* lengths = root->FirstChildElement("smoothBufferLen")) {
                const tinyxml2::XMLElement* e = lengths->FirstChildElement(delayNum != 0 ? "delay" : "noDelay");
                if (e != nullptr) {
                    tuned = e->QueryIntText(delayNum != 0 ? &lengthDelay : &lengthNoDelay) == tinyxml2::XML_SUCCESS;
                }
            }
        }
    }
    bufferLen = effectiveBufferLength(delayNum != 0 ? lengthDelay : lengthNoDelay, delayNum);
    return static_cast<double>(bufferLen) * static_cast<double>(sizeof(BufferItem) + 2 * sizeof(double));
}

std::string megabytes(double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MiB", bytes / 1048576.0);
    return text;
}

}  // namespace

class EngineRun {
public:
    EngineRun(const RunConfig& config, RunResult& result) : config_(config), calls_(result) {}

    void start(const std::optional<AlgoInfo>& logged) {
        AlgoInfo algo{0, 0, 0};
        if (logged) {
            algo = *logged;
        }
        if (config_.delay) {
            algo.delayNum = *config_.delay;
        }
        if (config_.streamType) {
            algo.streamType = *config_.streamType;
        }
        EngineOptions options;
        options.tuningPath = config_.tuningPath;
        options.recorderEnabled = config_.dump;
        if (config_.dump) {
            options.recorderFolder = config_.dumpFolder;
        }
        if (!Smooth::isBuildable(&algo)) {
            throw RunError("no engine can be built for delayNum " + std::to_string(algo.delayNum) +
                           ": the library refuses it (it must be 0 or more, and 2 x delayNum + 1 must fit 32 bits)");
        }
        int32_t bufferLen = 0;
        bool tuned = false;
        const double bytes = engineBytes(config_.tuningPath, algo.delayNum, bufferLen, tuned);
        const std::string what =
            (tuned ? "smoothBufferLen in " + config_.tuningPath + " gives the engine for delayNum " +
                         std::to_string(algo.delayNum)
                   : "delayNum " + std::to_string(algo.delayNum) + " gives the engine (2 x delayNum + 1 frames)") +
            " a buffer of " + std::to_string(bufferLen) + " frames";
        if (bytes > static_cast<double>(kLargestEngineBytes)) {
            throw RunError(what + ", which would need about " + megabytes(bytes) +
                           " for its frames and kernel; the tool builds engines of up to " +
                           megabytes(static_cast<double>(kLargestEngineBytes)));
        }
        try {
            engine_ = createSmooth(&algo, options);
        } catch (const std::bad_alloc&) {
            engine_.reset();
        }
        if (!engine_) {
            // The library refuses an engine whose buffer it cannot allocate.
            throw RunError(what + ": out of memory for them and its kernel (about " + megabytes(bytes) + ")");
        }
        smooth_ = dynamic_cast<Smooth*>(engine_.get());
        calls_.engineStarted(*smooth_);
    }

    void reset() {
        if (!engine_) {
            start(std::nullopt);
        }
        engine_->reset();
        calls_.breakRun();
    }

    void frame(const Event& event) {
        if (!engine_) {
            start(std::nullopt);
        }
        calls_.frame(*smooth_, event);
    }

private:
    const RunConfig& config_;
    CallLog calls_;
    std::unique_ptr<SmoothInterface> engine_;
    Smooth* smooth_ = nullptr;
};

StreamRunner::StreamRunner(const RunConfig& config, bool keepsLogged)
    : run_(std::make_unique<EngineRun>(config, result_)) {
    installLogRouter();
    keepsLogged_ = keepsLogged;
}

StreamRunner::~StreamRunner() = default;

void StreamRunner::take(const Event& event) {
    switch (event.kind) {
        case EventKind::NewEngine: run_->start(event.algoInfo); break;
        case EventKind::Reset: run_->reset(); break;
        case EventKind::Frame:
            run_->frame(event);
            if (keepsLogged_ && event.logged) {
                result_.logged.push_back(*event.logged);
                result_.calls.back().logged = &result_.logged.back();
            }
            break;
    }
}

RunResult runStream(const Stream& stream, const RunConfig& config) {
    StreamRunner runner(config, false);
    for (const Event& event : stream.events) {
        runner.take(event);
    }
    return std::move(runner.result());
}

}  // namespace lunavel::replay
