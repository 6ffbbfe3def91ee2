// The engine in report.html: the library's engine, built to WebAssembly, replays the page's capture with the
// tuning the page's controls hold, and hands back every call's result, the summary's figures and what the plot
// and the preview draw. The page calls these functions from its worker (tuner-worker.js).
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Smooth.h"
#include "run/CallLog.h"
#include "run/Summary.h"
#include "write/Figures.h"
#include "write/PageCapture.h"
#include "write/ResultsCsv.h"
#include "write/TextFormat.h"

namespace lunavel::page {

namespace {

using replay::CallRecord;
using replay::CaptureReader;
using replay::Event;
using replay::EventKind;

// What the page shows per call, as arrays the page reads straight from the module's memory.
struct CallArrays {
    std::vector<double> frameIndex;  // the results.csv row's: the result's frame, else the call's
    std::vector<int32_t> ret;
    std::vector<uint8_t> valid;
    std::vector<float> centerX;
    std::vector<float> centerY;
    std::vector<int32_t> width;
    std::vector<int32_t> height;
    // The tracked centre of the frame the call appended, and of the result's frame (NaN without one).
    std::vector<float> trackedX;
    std::vector<float> trackedY;
    std::vector<float> resultTrackedX;
    std::vector<float> resultTrackedY;
    // The call that appended the result's frame (-1 without a result).
    std::vector<int32_t> resultCall;
    // 0 no subject, 1 no result, 2 moving, 3 held, 4 held with the subject outside the central half.
    std::vector<uint8_t> state;
};

// The calls of a replay, kept for the arrays and the summary.
class Kept : public replay::CallSink {
public:
    explicit Kept(std::vector<CallRecord>& calls) : calls_(calls) {}
    void take(const CallRecord& call) override { calls_.push_back(call); }

private:
    std::vector<CallRecord>& calls_;
};

struct Tuner {
    std::vector<uint8_t> capture;
    Tuning tuning;
    // A buffer length the run's tuning left to its default for the delayNum, as an engine without a file does.
    bool lengthDefault[2] = {false, false};
    std::optional<int32_t> delay;
    std::unique_ptr<CaptureReader> reader;
    std::unique_ptr<replay::RunResult> run;
    std::unique_ptr<Kept> kept;
    std::unique_ptr<replay::CallLog> calls;
    std::unique_ptr<SmoothInterface> engine;
    Smooth* smooth = nullptr;
    CallArrays arrays;
    std::string text;
    std::string error;
};

Tuner& tuner() {
    static Tuner instance;
    return instance;
}

// The tuning an engine for DELAYNUM is handed: the page's values, with the defaulted buffer length filled in.
Tuning engineTuning(const Tuner& t, int32_t delayNum) {
    Tuning tuning = t.tuning;
    const Tuning defaults = Tuning::defaults(delayNum);
    if (t.lengthDefault[0]) {
        tuning.BufferLen_delay = defaults.BufferLen_delay;
    }
    if (t.lengthDefault[1]) {
        tuning.BufferLen_noDelay = defaults.BufferLen_noDelay;
    }
    return tuning;
}

bool startEngine(Tuner& t, const std::optional<AlgoInfo>& logged) {
    AlgoInfo algo{0, 0, 0};
    if (logged) {
        algo = *logged;
    }
    if (t.delay) {
        algo.delayNum = *t.delay;
    }
    if (!Smooth::isBuildable(&algo)) {
        t.error = "no engine can be built for delayNum " + std::to_string(algo.delayNum);
        return false;
    }
    EngineOptions options;
    options.tuning = engineTuning(t, algo.delayNum);
    t.engine = createSmooth(&algo, options);
    if (!t.engine) {
        t.error = "out of memory for the engine's buffer";
        return false;
    }
    t.smooth = static_cast<Smooth*>(t.engine.get());
    const SmoothView view = t.smooth->view();
    t.run->engines.push_back(replay::EngineRecord{view.algoInfo, view.tuning, view.bufferLen});
    t.calls->engineStarted(*t.smooth);
    return true;
}

bool take(Tuner& t, const Event& event) {
    switch (event.kind) {
        case EventKind::NewEngine: return startEngine(t, event.algoInfo);
        case EventKind::Reset:
            if (!t.engine && !startEngine(t, std::nullopt)) {
                return false;
            }
            t.engine->reset();
            t.calls->breakRun();
            return true;
        case EventKind::Frame:
            if (!t.engine && !startEngine(t, std::nullopt)) {
                return false;
            }
            t.calls->frame(*t.engine, *t.smooth, event);
            return true;
    }
    return false;
}

void fillArrays(Tuner& t) {
    const std::vector<CallRecord>& calls = t.run->calls;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CallArrays& a = t.arrays;
    a = CallArrays{};
    const std::size_t n = calls.size();
    a.frameIndex.resize(n);
    a.ret.resize(n);
    a.valid.resize(n);
    a.centerX.resize(n, nan);
    a.centerY.resize(n, nan);
    a.width.resize(n);
    a.height.resize(n);
    a.trackedX.resize(n, nan);
    a.trackedY.resize(n, nan);
    a.resultTrackedX.resize(n, nan);
    a.resultTrackedY.resize(n, nan);
    a.resultCall.resize(n, -1);
    a.state.resize(n);
    const CallRecord* previous = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const CallRecord& c = calls[i];
        const SmoothOutput& o = c.output;
        a.frameIndex[i] = static_cast<double>(replay::rowFrameIndex(c));
        a.ret[i] = c.ret;
        a.valid[i] = o.isResultValid ? 1 : 0;
        a.state[i] = c.accepted ? 1 : 0;
        if (c.accepted) {
            a.trackedX[i] = c.tracked.x;
            a.trackedY[i] = c.tracked.y;
        }
        if (!o.isResultValid) {
            continue;
        }
        a.centerX[i] = o.cropCenter.x;
        a.centerY[i] = o.cropCenter.y;
        a.width[i] = o.cropWindowWidth;
        a.height[i] = o.cropWindowHeight;
        a.resultTrackedX[i] = c.resultTracked.x;
        a.resultTrackedY[i] = c.resultTracked.y;
        a.resultCall[i] = static_cast<int32_t>(c.resultCall);
        // As the preview colours a window: held when it did not move from the result before.
        a.state[i] = 2;
        if (previous != nullptr && replay::isHeld(*previous, c)) {
            a.state[i] = replay::subjectOutsideCentralHalf(c) ? 4 : 3;
        }
        previous = &c;
    }
}

std::string figuresJson(const Tuner& t) {
    const replay::Summary summary = replay::summarize(*t.run);
    std::string out = "{\"figures\":[";
    bool first = true;
    for (const auto& row : replay::summaryFigures(*t.run, summary)) {
        out += (first ? "[" : ",[") + replay::jsonText(row.first) + "," + replay::jsonText(row.second) + "]";
        first = false;
    }
    out += "],\"notes\":[";
    first = true;
    for (const std::string& note : replay::walkedAwayNotes(*t.run, summary)) {
        out += (first ? "" : ",") + replay::jsonText(note);
        first = false;
    }
    out += "],\"engines\":[";
    first = true;
    for (const replay::EngineRecord& e : t.run->engines) {
        out += (first ? "" : ",") + std::string("{\"delayNum\":") + std::to_string(e.algoInfo.delayNum) +
               ",\"bufferLen\":" + std::to_string(e.bufferLen) +
               ",\"coordinate\":" + std::to_string(e.tuning.outputCoordType) +
               ",\"holdRadius\":" + replay::exactDouble(e.tuning.holdRadius) + "}";
        first = false;
    }
    return out + "]}";
}

const TuningKeySpec* keyAt(int index) {
    const auto& keys = tuningKeySpecs();
    return index >= 0 && static_cast<std::size_t>(index) < keys.size() ? &keys[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

// The index of a buffer length key in Tuner::lengthDefault, or -1.
int lengthSlot(const TuningKeySpec& key) {
    if (key.int32Field == &Tuning::BufferLen_delay) {
        return 0;
    }
    return key.int32Field == &Tuning::BufferLen_noDelay ? 1 : -1;
}

}  // namespace

}  // namespace lunavel::page

using lunavel::page::tuner;

extern "C" {

// Room for a capture of SIZE bytes, which the page then copies in.
EMSCRIPTEN_KEEPALIVE uint8_t* tuner_capture_buffer(uint32_t size) {
    tuner().capture.assign(size, 0);
    return tuner().capture.data();
}

// Reads the whole capture once: its number of events, or -1 when it is damaged.
EMSCRIPTEN_KEEPALIVE int32_t tuner_capture_check() {
    const std::vector<uint8_t>& bytes = tuner().capture;
    lunavel::replay::CaptureReader reader(bytes.data(), bytes.size());
    lunavel::replay::Event event;
    while (reader.next(event)) {
    }
    return reader.damaged() ? -1 : static_cast<int32_t>(reader.events());
}

// The key table as JSON: name, type, range and meaning of every key, in the order of the tuning file, and whether
// its default follows delayNum (the buffer lengths: it may be left to that default).
EMSCRIPTEN_KEEPALIVE const char* tuner_keys() {
    std::string& out = tuner().text;
    out = "[";
    for (const lunavel::TuningKeySpec& key : lunavel::tuningKeySpecs()) {
        out += (out.size() > 1 ? ",{" : "{") + std::string("\"name\":") + lunavel::replay::jsonText(key.name) +
               ",\"type\":\"" + lunavel::tuningTypeName(key.type) +
               "\",\"low\":" + lunavel::replay::exactDouble(key.low) +
               ",\"high\":" + lunavel::replay::exactDouble(key.high) +
               ",\"element\":" + lunavel::replay::jsonText(key.element) +
               ",\"child\":" + (key.child ? lunavel::replay::jsonText(key.child) : std::string("null")) +
               ",\"meaning\":" + lunavel::replay::jsonText(key.meaning) +
               ",\"followsDelay\":" + (lunavel::page::lengthSlot(key) >= 0 ? "true" : "false") + "}";
    }
    out += "]";
    return out.c_str();
}

EMSCRIPTEN_KEEPALIVE void tuner_reset_tuning() {
    tuner().tuning = lunavel::Tuning{};
    tuner().lengthDefault[0] = tuner().lengthDefault[1] = false;
    tuner().delay.reset();
}

// Sets a numeric key: 0 when the value is not one the key's type holds.
EMSCRIPTEN_KEEPALIVE int32_t tuner_set_number(int32_t index, double value) {
    const lunavel::TuningKeySpec* key = lunavel::page::keyAt(index);
    if (key == nullptr || key->type == lunavel::TuningType::Text ||
        !lunavel::setTuningNumber(tuner().tuning, *key, value)) {
        return 0;
    }
    if (const int slot = lunavel::page::lengthSlot(*key); slot >= 0) {
        tuner().lengthDefault[slot] = false;
    }
    return 1;
}

// A buffer length left to its default for the engine's delayNum.
EMSCRIPTEN_KEEPALIVE int32_t tuner_set_default(int32_t index) {
    const lunavel::TuningKeySpec* key = lunavel::page::keyAt(index);
    const int slot = key == nullptr ? -1 : lunavel::page::lengthSlot(*key);
    if (slot < 0) {
        return 0;
    }
    tuner().lengthDefault[slot] = true;
    return 1;
}

EMSCRIPTEN_KEEPALIVE int32_t tuner_set_text(int32_t index, const char* text) {
    const lunavel::TuningKeySpec* key = lunavel::page::keyAt(index);
    if (key == nullptr || key->type != lunavel::TuningType::Text) {
        return 0;
    }
    tuner().tuning.*key->textField = text;
    return 1;
}

// delayNum for every engine, or, below 0, each engine's own (the log's, else 0).
EMSCRIPTEN_KEEPALIVE void tuner_set_delay(int32_t delay) {
    tuner().delay = delay >= 0 ? std::optional<int32_t>(delay) : std::nullopt;
}

// The key's value as a tuning file holds it, for an engine of DELAYNUM.
EMSCRIPTEN_KEEPALIVE const char* tuner_key_text(int32_t index, int32_t delayNum) {
    const lunavel::TuningKeySpec* key = lunavel::page::keyAt(index);
    tuner().text = key == nullptr ? "" : lunavel::tuningText(lunavel::page::engineTuning(tuner(), delayNum), *key);
    return tuner().text.c_str();
}

// Starts a replay of the whole capture.
EMSCRIPTEN_KEEPALIVE void tuner_start() {
    lunavel::page::Tuner& t = tuner();
    t.engine.reset();
    t.smooth = nullptr;
    t.error.clear();
    t.run = std::make_unique<lunavel::replay::RunResult>();
    t.kept = std::make_unique<lunavel::page::Kept>(t.run->calls);
    t.calls = std::make_unique<lunavel::replay::CallLog>(*t.kept);
    t.reader = std::make_unique<lunavel::replay::CaptureReader>(t.capture.data(), t.capture.size());
}

// Replays up to COUNT more events: 1 while events remain, 0 when the replay is complete, -1 when it failed
// (tuner_error says why).
EMSCRIPTEN_KEEPALIVE int32_t tuner_step(int32_t count) {
    lunavel::page::Tuner& t = tuner();
    lunavel::replay::Event event;
    for (int32_t i = 0; i < count; ++i) {
        if (!t.reader->next(event)) {
            if (t.reader->damaged()) {
                t.error = "the embedded capture is damaged";
                return -1;
            }
            lunavel::page::fillArrays(t);
            t.text = lunavel::page::figuresJson(t);
            return 0;
        }
        if (!lunavel::page::take(t, event)) {
            return -1;
        }
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE uint32_t tuner_events_read() { return tuner().reader ? tuner().reader->eventsRead() : 0; }
EMSCRIPTEN_KEEPALIVE const char* tuner_error() { return tuner().error.c_str(); }
// The figures of the last complete replay, as JSON.
EMSCRIPTEN_KEEPALIVE const char* tuner_figures() { return tuner().text.c_str(); }

// The columns of results.csv, in its order: the first three are in every row, the others only in a row with a
// result.
EMSCRIPTEN_KEEPALIVE const char* tuner_results_header() { return lunavel::replay::kResultsHeader; }

EMSCRIPTEN_KEEPALIVE uint32_t tuner_calls() { return static_cast<uint32_t>(tuner().arrays.ret.size()); }
// The arrays of the last complete replay, in this order: frameIndex (f64), ret (i32), isResultValid (u8),
// centre x, y (f32), width, height (i32), tracked x, y, result's tracked x, y (f32), result call (i32),
// state (u8).
EMSCRIPTEN_KEEPALIVE const void* tuner_array(int32_t which) {
    const lunavel::page::CallArrays& a = tuner().arrays;
    const void* arrays[] = {
        a.frameIndex.data(),     a.ret.data(),        a.valid.data(),    a.centerX.data(),  a.centerY.data(),
        a.width.data(),          a.height.data(),     a.trackedX.data(), a.trackedY.data(), a.resultTrackedX.data(),
        a.resultTrackedY.data(), a.resultCall.data(), a.state.data()};
    return which >= 0 && which < 13 ? arrays[which] : nullptr;
}

}  // extern "C"
