// The public boundary under arbitrary call sequences. A small model of the contract
// runs beside the engine: which calls succeed, when results start, which frame each
// result belongs to, how many frames stay buffered.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string>

#include "FuzzInput.h"
#include "Scenarios.h"
#include "engine/Smooth.h"

namespace lunavel::fuzz {

// The base record that mutations start from. It passes isSane(), and recordStatus 1 keeps it from
// counting as a repeat. Fields not set here, such as the third corner and the rotation, are zero.
SmoothInfo saneFrame(int64_t frameIndex) {
    SmoothInfo frame{};
    frame.frameIndex = frameIndex;
    frame.recordStatus = 1;
    frame.eisInfo.eisInputWidth = 1920;
    frame.eisInfo.eisInputHeight = 1080;
    frame.eisInfo.eisOutputWidth = 1728;
    frame.eisInfo.eisOutputHeight = 972;
    frame.eisInfo.cornerPointsDiff[0] = Point2f{1.0f, -2.0f};
    frame.eisInfo.cornerPointsDiff[1] = Point2f{0.5f, 0.25f};
    frame.eisInfo.cornerPointsDiff[3] = Point2f{-3.0f, 1.0f};
    frame.trackingInfo.trackingInputWidth = 1280;
    frame.trackingInfo.trackingInputHeight = 720;
    frame.trackingInfo.centerPoint = Point2f{640.0f, 360.0f};
    frame.trackingInfo.cropWindowWidth = 400;
    frame.trackingInfo.cropWindowHeight = 300;
    return frame;
}

namespace {

// Accepts 1 to 32767.
bool saneSize(int32_t value) { return value > 0 && value < (1 << 15); }

bool within(float value, float bound) { return std::isfinite(value) && std::fabs(value) <= bound; }

}  // namespace

// Decides whether the model may demand finite results. Frame index, record status, rotation and
// crop window size are not looked at, so wild values there do not lift that demand.
bool isSane(const SmoothInfo& frame) {
    const EisInfo& eis = frame.eisInfo;
    const TrackingInfo& tracking = frame.trackingInfo;
    if (!saneSize(eis.eisInputWidth) || !saneSize(eis.eisInputHeight) || !saneSize(eis.eisOutputWidth) ||
        !saneSize(eis.eisOutputHeight) || !saneSize(tracking.trackingInputWidth) ||
        !saneSize(tracking.trackingInputHeight)) {
        return false;
    }
    // Each tracking side may equal the matching EIS input side but not exceed it.
    if (tracking.trackingInputWidth > eis.eisInputWidth || tracking.trackingInputHeight > eis.eisInputHeight) {
        return false;
    }
    if (!within(tracking.centerPoint.x, 32768.0f) || !within(tracking.centerPoint.y, 32768.0f)) {
        return false;
    }
    for (const Point2f& corner : eis.cornerPointsDiff) {
        if (!within(corner.x, 4096.0f) || !within(corner.y, 4096.0f)) {
            return false;
        }
    }
    return true;
}

namespace {

// The largest d for which 2 * d + 1 still fits in int32_t: 1073741823 gives 2147483647, and one
// more would overflow.
constexpr int32_t kLargestBuildableDelay = (std::numeric_limits<int32_t>::max() - 1) / 2;

// What the host's record holds before each call; compared byte by byte afterwards.
SmoothOutput sentinelOutput() {
    SmoothOutput output;
    std::memset(&output, 0, sizeof output);
    // Starts as true so that both outcomes show: a refused call must leave it true, and an
    // accepted call without a result must turn it false.
    output.isResultValid = true;
    output.frameIndex = 0x5eed5eed5eed5eedLL;
    output.cropCenter = Point2f{-12345.5f, 67890.25f};
    output.cropWindowWidth = -777;
    output.cropWindowHeight = -888;
    return output;
}

// Compares bytes because `==` would call a NaN different from itself and -0.0f the same as 0.0f.
// Used on single fields, so padding between the fields of a record plays no part.
template <typename T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field but isResultValid as it was.
bool resultFieldsUntouched(const SmoothOutput& after, const SmoothOutput& before) {
    return sameBytes(after.frameIndex, before.frameIndex) && sameBytes(after.cropCenter, before.cropCenter) &&
           sameBytes(after.cropWindowWidth, before.cropWindowWidth) &&
           sameBytes(after.cropWindowHeight, before.cropWindowHeight);
}

bool outputUntouched(const SmoothOutput& after, const SmoothOutput& before) {
    return sameBytes(after.isResultValid, before.isResultValid) && resultFieldsUntouched(after, before);
}

bool isFinite(const Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// `==` holds for -0.0f too, so all four sign combinations count as zero. A NaN coordinate does
// not.
bool isZeroCentre(const SmoothInfo& frame) {
    return frame.trackingInfo.centerPoint.x == 0.0f && frame.trackingInfo.centerPoint.y == 0.0f;
}

// The contract, as the host can rely on it.
struct Model {
    bool hasEngine = false;
    // This and streamType are set by a successful creation and survive a reset. They mean nothing
    // while hasEngine is false.
    int32_t delayNum = 0;
    int32_t streamType = 0;
    // Frame numbers of the newest accepted frames since the history was last dropped.
    std::deque<int64_t> indices;
    // Keeps counting after `indices` has reached its limit of delayNum + 1 entries, which is why
    // the expected buffer size is worked out from this and not from the deque.
    uint64_t acceptedSinceDrop = 0;
    bool hasNewest = false;
    SmoothInfo newest{};  // the record used by the newest accepted frame
    // Some frame since the filter was last reset was not sane.
    bool tainted = false;

    // Leaves `tainted` alone: a frame with a zero centre drops the history without resetting the
    // filter, so earlier bad values may still act. Only creation and reset clear the flag.
    void dropHistory() {
        indices.clear();
        acceptedSinceDrop = 0;
        hasNewest = false;
    }
};

class Scenario {
public:
    Scenario(const uint8_t* data, std::size_t size) : in_(data, size), frame_(saneFrame(1)) {}

    // One byte picks each operation, and the loop ends with the input or at the first failure.
    // Values 11 to 15 all lead to the default case, so 5 of 16 steps send a possibly mutated
    // frame. An empty string means that the contract held.
    std::string run() {
        while (!in_.exhausted() && failure_.empty()) {
            ++step_;
            step(in_.byte() % 16);
        }
        return failure_;
    }

private:
    // Only the first failure is kept, since later ones may just follow from it. snprintf cuts a
    // text that is too long and still terminates it.
    void fail(const char* what, long long a = 0, long long b = 0) {
        if (!failure_.empty()) {
            return;
        }
        char text[256];
        std::snprintf(text, sizeof text, "step %d: %s (%lld, %lld)", step_, what, a, b);
        failure_ = text;
    }

    // Null both for an empty handle and for an engine of another type; checkEngine() reports
    // either one.
    const Smooth* engine() const { return dynamic_cast<const Smooth*>(handle_.smooth.get()); }

    void step(unsigned op) {
        switch (op) {
            case 0: create(); break;
            case 1: createWith(&handle_, nullptr); break;
            case 2: {
                const AlgoInfo info{0, 0, 0};
                createWith(nullptr, &info);
                break;
            }
            case 3: doReset(&handle_); break;
            case 4: doReset(nullptr); break;
            case 5:
                // The host may drop its engine without a library call. The model's history can
                // stay, because nothing reads it until a creation, which clears it.
                handle_.smooth.reset();
                model_.hasEngine = false;
                break;
            case 6: callWith(&handle_, nullptr, true); break;
            case 7: {
                // The template moves on even though this call must be refused, so the next
                // accepted frame has a gap in its frame numbers.
                const SmoothInfo frame = nextFrame(false);
                callWith(&handle_, &frame, false);
                break;
            }
            case 8: {
                const SmoothInfo frame = nextFrame(false);
                callWith(nullptr, &frame, true);
                break;
            }
            case 9: {
                SmoothInfo frame = nextFrame(false);
                const uint8_t signs = in_.byte();
                // Changes only the local copy. The template keeps its centre, so the frames that
                // follow are not refused as well.
                frame.trackingInfo.centerPoint = Point2f{(signs & 1) ? -0.0f : 0.0f, (signs & 2) ? -0.0f : 0.0f};
                callWith(&handle_, &frame, true);
                break;
            }
            // Takes back all earlier mutations but keeps the frame number running. Without it, one
            // bad field could spoil the rest of the run. The model stays tainted until a reset or
            // creation.
            case 10: frame_ = saneFrame(frame_.frameIndex); break;
            default: {
                const SmoothInfo frame = nextFrame(true);
                callWith(&handle_, &frame, true);
                break;
            }
        }
    }

    void create() {
        AlgoInfo info{};
        // Choices up to kLargestFuzzedDelay are the delay itself. The rest go to the edges:
        // negative values, the first delay too large to build, and the ends of int32_t.
        const unsigned choice = in_.byte() % 24;
        if (choice <= static_cast<unsigned>(kLargestFuzzedDelay)) {
            info.delayNum = static_cast<int32_t>(choice);
        } else {
            switch (choice) {
                case 17: info.delayNum = -1; break;
                case 18: info.delayNum = std::numeric_limits<int32_t>::min(); break;
                case 19: info.delayNum = kLargestBuildableDelay + 1; break;
                case 20: info.delayNum = std::numeric_limits<int32_t>::max(); break;
                // Gives -1 to -65536, all of which must be refused.
                case 21: info.delayNum = -1 - static_cast<int32_t>(in_.raw<uint16_t>()); break;
                default: info.delayNum = static_cast<int32_t>(choice % 3); break;
            }
        }
        // Any value goes, and the model does not record it: no expected result depends on the
        // platform.
        info.platform = in_.raw<int32_t>();
        // Half of the choices give stream type 1, the only one for which the model expects
        // repeated frames.
        switch (in_.byte() % 4) {
            case 0: info.streamType = 0; break;
            case 3: info.streamType = in_.raw<int32_t>(); break;
            default: info.streamType = 1; break;
        }
        createWith(&handle_, &info);
    }

    void createWith(SmoothHandle* handle, const AlgoInfo* info) {
        const int32_t ret = createSmoothAlgo(handle, info);
        // The info is not considered here, and the model stays as it is because handle_ was not
        // part of the call.
        if (handle == nullptr) {
            if (ret != -1) {
                fail("createSmoothAlgo on a null handle did not return -1", ret);
            }
            return;
        }
        const bool buildable = info != nullptr && info->delayNum >= 0 && info->delayNum <= kLargestBuildableDelay;
        if (ret != (buildable ? 0 : -1)) {
            fail("createSmoothAlgo returned the wrong value", ret, info != nullptr ? info->delayNum : -1);
            return;
        }
        // Reading handle_ is right for both outcomes, as the callers pass either its address or
        // null, and null has returned above.
        if ((handle_.smooth != nullptr) != buildable) {
            fail("handle holds an engine after a refused creation, or none after a successful one");
            return;
        }
        // A refused creation also takes away the engine the handle held before, so the model must
        // forget it too.
        model_.hasEngine = buildable;
        model_.dropHistory();
        model_.tainted = false;
        if (buildable) {
            model_.delayNum = info->delayNum;
            model_.streamType = info->streamType;
            checkEngine();
        }
    }

    // Success needs a handle with an engine in it. The delay and stream type stay, and
    // checkEngine() then expects no buffered frames and a cursor of 0.
    void doReset(SmoothHandle* handle) {
        const int32_t ret = reset(handle);
        const bool expectSuccess = handle != nullptr && model_.hasEngine;
        if (ret != (expectSuccess ? 0 : -1)) {
            fail("reset returned the wrong value", ret);
            return;
        }
        if (expectSuccess) {
            model_.dropHistory();
            model_.tainted = false;
            checkEngine();
        }
    }

    // The frame of the next call: the template, moved and, when asked, mutated.
    SmoothInfo nextFrame(bool mutate) {
        // Added as unsigned so that the largest int64_t, which a mutation can set, wraps round
        // instead of overflowing a signed value.
        frame_.frameIndex = static_cast<int64_t>(static_cast<uint64_t>(frame_.frameIndex) + 1u);
        Point2f& centre = frame_.trackingInfo.centerPoint;
        // A centre that is not finite stays as it is and uses up no input. It lasts until a
        // mutation or operation 10 replaces it.
        if (std::isfinite(centre.x) && std::isfinite(centre.y)) {
            centre.x += static_cast<float>(in_.smallSigned()) * 0.5f;
            centre.y += static_cast<float>(in_.smallSigned()) * 0.5f;
        }
        if (mutate) {
            // Zero to three fields change, and they change in the template, so the effect carries
            // over into later frames.
            const unsigned count = in_.byte() % 4;
            for (unsigned i = 0; i < count; ++i) {
                mutateField(in_.byte() % 21);
            }
        }
        return frame_;
    }

    // `field` must be below 21. The default case turns the remaining codes into a corner index,
    // and a larger code would run past the four corners.
    void mutateField(unsigned field) {
        EisInfo& eis = frame_.eisInfo;
        TrackingInfo& tracking = frame_.trackingInfo;
        switch (field) {
            case 0: frame_.frameIndex = in_.int64(frame_.frameIndex); break;
            case 1: {
                const unsigned choice = in_.byte() % 3;
                frame_.recordStatus = choice == 0 ? 0 : (choice == 1 ? 1 : in_.raw<int32_t>());
                break;
            }
            case 2: eis.eisInputWidth = in_.int32(eis.eisInputWidth); break;
            case 3: eis.eisInputHeight = in_.int32(eis.eisInputHeight); break;
            case 4: eis.eisOutputWidth = in_.int32(eis.eisOutputWidth); break;
            case 5: eis.eisOutputHeight = in_.int32(eis.eisOutputHeight); break;
            case 14: tracking.rotation = in_.int32(tracking.rotation); break;
            case 15: tracking.trackingInputWidth = in_.int32(tracking.trackingInputWidth); break;
            case 16: tracking.trackingInputHeight = in_.int32(tracking.trackingInputHeight); break;
            case 17: tracking.centerPoint.x = in_.float32(tracking.centerPoint.x); break;
            case 18: tracking.centerPoint.y = in_.float32(tracking.centerPoint.y); break;
            case 19: tracking.cropWindowWidth = in_.int32(tracking.cropWindowWidth); break;
            case 20: tracking.cropWindowHeight = in_.int32(tracking.cropWindowHeight); break;
            default: {
                // Codes 6 to 13 cover four corners with two coordinates each, even for x and odd
                // for y. Code 6 is x of corner 0, and 13 is y of corner (13 - 6) / 2 = 3.
                Point2f& corner = eis.cornerPointsDiff[(field - 6) / 2];
                float& value = (field % 2 == 0) ? corner.x : corner.y;
                value = in_.float32(value);
                break;
            }
        }
    }

    // Makes the call, then works out from the model alone what it should have done. The order
    // matters: return value, refusal, model update, result, and last the engine's own state.
    void callWith(SmoothHandle* handle, const SmoothInfo* frame, bool withOutput) {
        const SmoothOutput before = sentinelOutput();
        SmoothOutput output = before;
        const int32_t ret = getSmoothCropWindow(handle, frame, withOutput ? &output : nullptr);

        const bool reachesEngine = handle != nullptr && model_.hasEngine && frame != nullptr && withOutput;
        // The frame is read only when reachesEngine holds, which includes that it is not null.
        const bool accepted = reachesEngine && !isZeroCentre(*frame);
        if (ret != (accepted ? 0 : -1)) {
            fail("getSmoothCropWindow returned the wrong value", ret);
            return;
        }
        if (!accepted) {
            if (!outputUntouched(output, before)) {
                fail("a refused call wrote into smoothOutput");
                return;
            }
            // A zero centre that reaches the engine returns -1 but still drops the history. A null
            // argument is refused without that effect.
            if (reachesEngine) {
                model_.dropHistory();
                checkEngine();
            }
            return;
        }

        // A repeat stands for the newest accepted record in full, its frame number included. Right
        // after the history is dropped there is nothing to repeat, and the frame counts as it is.
        const bool repeat = model_.streamType == 1 && frame->recordStatus == 0 && model_.hasNewest;
        const SmoothInfo used = repeat ? model_.newest : *frame;
        // Stores the record in use, not the one passed in, so a run of repeats keeps giving the
        // same original frame.
        model_.newest = used;
        model_.hasNewest = true;
        model_.indices.push_back(used.frameIndex);
        // Keeps delayNum + 1 numbers, so the front is the frame the next result belongs to. With
        // delayNum 2 and frames 10 to 13, the front is 10 after frame 12 and 11 after frame 13.
        while (model_.indices.size() > static_cast<std::size_t>(model_.delayNum) + 1) {
            model_.indices.pop_front();
        }
        ++model_.acceptedSinceDrop;
        // Judges the record in use: the content of a frame replaced by a repeat cannot taint the
        // model. Once set, the flag stays through later sane frames.
        model_.tainted = model_.tainted || !isSane(used);

        // The first delayNum accepted calls only fill the look-ahead. With delayNum 2, calls 1 and
        // 2 clear isResultValid and touch nothing else, and call 3 brings the first result. With
        // 0, each accepted call has one.
        if (model_.acceptedSinceDrop <= static_cast<uint64_t>(model_.delayNum)) {
            if (output.isResultValid || !resultFieldsUntouched(output, before)) {
                fail("a call without a result wrote a result", static_cast<long long>(model_.acceptedSinceDrop));
                return;
            }
        } else {
            if (!output.isResultValid) {
                fail("no result once the look-ahead was filled", static_cast<long long>(model_.acceptedSinceDrop));
                return;
            }
            if (output.frameIndex != model_.indices.front()) {
                fail("result for the wrong frame", static_cast<long long>(output.frameIndex),
                     static_cast<long long>(model_.indices.front()));
                return;
            }
            // Finite output is promised only while every frame since the last reset or creation
            // was sane.
            if (!model_.tainted && !isFinite(output.cropCenter)) {
                fail("non-finite crop centre from sane frames");
                return;
            }
        }
        checkEngine();
    }

    // The engine's own bookkeeping against the model: buffer size, cursor, and the
    // smoothed point of the item just output.
    void checkEngine() {
        const Smooth* smooth = engine();
        if (smooth == nullptr) {
            fail("the handle's engine is not the library's engine");
            return;
        }
        // Held in 64 bits so that delay + 2 and the differences below cannot overflow.
        const int64_t bufferLen = smooth->view().bufferLen;
        const int64_t delay = model_.delayNum;
        if (bufferLen < delay + 2) {
            fail("buffer length below delayNum + 2", bufferLen, delay);
            return;
        }
        const uint64_t accepted = model_.acceptedSinceDrop;
        // The buffer grows with each accepted frame and then stays one short of bufferLen. With a
        // length of 7, six frames give 6, and so does any larger number.
        const uint64_t expectedSize =
            accepted < static_cast<uint64_t>(bufferLen) ? accepted : static_cast<uint64_t>(bufferLen - 1);
        const std::size_t size = smooth->frames().size();
        if (size != expectedSize || size > smooth->frames().capacity()) {
            fail("buffered frames", static_cast<long long>(size), static_cast<long long>(expectedSize));
            return;
        }
        // The cursor counts from 1 and leaves `delay` newer items behind it; 0 means no output
        // yet. With delay 2, three buffered frames give cursor 1 and six give 4.
        const int64_t expectedCursor = accepted > static_cast<uint64_t>(delay) ? static_cast<int64_t>(size) - delay : 0;
        if (smooth->outputCursor() != expectedCursor) {
            fail("output cursor", smooth->outputCursor(), expectedCursor);
            return;
        }
        if (expectedCursor > 0 && !model_.tainted) {
            // The index is in range: the size is at least delay + 1 once a result exists, so the
            // cursor lies between 1 and the size.
            const Point2f smoothed = smooth->frames()[static_cast<std::size_t>(expectedCursor - 1)].smoothedPoint;
            if (!isFinite(smoothed)) {
                fail("non-finite smoothed point from sane frames");
            }
        }
    }

    FuzzInput in_;
    // Owns the engine under test. Null-handle calls go past it, so it keeps its engine through
    // them.
    SmoothHandle handle_;
    // The template for the next frame. nextFrame() raises its number before use, so the first
    // frame sent normally has number 2.
    SmoothInfo frame_;
    Model model_;
    std::string failure_;
    int step_ = 0;
};

}  // namespace

// Every run has its own handle, model and template, so the same bytes start from the same state
// each time.
std::string runBoundaryScenario(const uint8_t* data, std::size_t size) { return Scenario(data, size).run(); }

}  // namespace lunavel::fuzz
