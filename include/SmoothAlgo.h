// Public interface of libcamera_Lunavel.so: the crop-window smoothing engine.
//
// One SmoothHandle per video stream. createSmoothAlgo() puts an engine into the
// handle, getSmoothCropWindow() is called once per frame, reset() drops the
// frame history. Destroying the handle (or replacing its `smooth`) destroys the
// engine; there is no separate destroy function.
//
// Threads: the library starts no threads and takes no locks. One handle and its
// engine must be used by one thread at a time; separate handles share nothing
// and may be driven from different threads.
//
// Units: points are float pixels, sizes int32 pixels, frame numbers int64.
// Results: 0 for success, -1 for failure. No function throws.
#ifndef LUNAVEL_SMOOTH_ALGO_H
#define LUNAVEL_SMOOTH_ALGO_H

#include <cstdint>
#include <memory>

#if defined(LUNAVEL_BUILDING_LIBRARY)
#define LUNAVEL_EXPORT __attribute__((visibility("default")))
#else
#define LUNAVEL_EXPORT
#endif

// A point or an offset, in pixels.
struct Point2f {
    float x;
    float y;
};

// Creation parameters; copied by the engine at creation.
struct AlgoInfo {
    int32_t delayNum;    // look-ahead in frames, 0 or more; results come out this many frames late
    int32_t platform;    // stored and logged only
    int32_t streamType;  // 1 switches on the repeat rule for frames whose recordStatus is 0
};

// Geometry of the electronic image stabilisation stage for one frame.
struct EisInfo {
    int32_t eisInputWidth;
    int32_t eisInputHeight;
    int32_t eisOutputWidth;  // crop windows are returned in this image
    int32_t eisOutputHeight;
    Point2f cornerPointsDiff[4];  // summed and subtracted from the mapped centre
};

// The subject tracker's result, in tracking-input pixels.
struct TrackingInfo {
    int32_t rotation;             // quarter turns 0..3 between tracking input and EIS image
    int32_t trackingInputWidth;   // must not exceed eisInputWidth
    int32_t trackingInputHeight;  // must not exceed eisInputHeight
    Point2f centerPoint;          // (0, 0) means: no usable subject in this frame
    int32_t cropWindowWidth;
    int32_t cropWindowHeight;
};

// One frame's input, filled by the host for each call.
struct SmoothInfo {
    int64_t frameIndex;    // carried to the SmoothOutput that later holds this frame's result
    int32_t recordStatus;  // 0 together with streamType 1: repeat the newest buffered frame
    EisInfo eisInfo;
    TrackingInfo trackingInfo;
};

// One call's result, written into a record the host provides.
struct SmoothOutput {
    bool isResultValid;  // one byte; true when the fields below were written by this call
    int64_t frameIndex;  // the frame this result belongs to (delayNum accepted calls back)
    Point2f cropCenter;  // EIS-output pixels (rescaled when the tuning asks for it)
    int32_t cropWindowWidth;
    int32_t cropWindowHeight;
};

// One buffered frame inside the engine; the host never sees one.
struct BufferItem {
    SmoothInfo smoothInfo;  // crop size rescaled to EIS input pixels; everything else as received
    Point2f centerPoint;    // tracked centre in EIS-output pixels
    Point2f smoothedPoint;  // the smoothed centre once this item has been output; (-1, -1) before
};

// The abstract engine. Its one implementation lives inside the library.
class SmoothInterface {
public:
    virtual ~SmoothInterface() = default;
    // Takes one frame. smoothInfo is read only, smoothOutput is written.
    // Returns 0 when the frame was taken in (readiness: smoothOutput->isResultValid),
    // -1 when it was refused (smoothOutput untouched). Never allocates per frame.
    virtual int32_t getSmoothCropWindow(const SmoothInfo* smoothInfo, SmoothOutput* smoothOutput) = 0;
    // Drops the frame history and the filter state. Returns 0.
    virtual int32_t reset() = 0;
};

// Owned by the host; create it with an empty `smooth`.
struct SmoothHandle {
    std::unique_ptr<SmoothInterface> smooth;  // the engine, sole owner
};

extern "C" {

// Builds a new engine from *algoInfo (read once, not kept) and moves it into
// smoothHandle->smooth, destroying any engine the handle held before, after the
// new one is in place. Reads the tuning file. Returns 0, or -1 when smoothHandle
// is null (nothing built) or no engine could be built (null algoInfo, negative
// delayNum, a delayNum whose 2 x delayNum + 1 does not fit int32, or memory that
// cannot be allocated; the handle is then left empty).
//
// Memory: an engine takes all it needs while it is built and never grows with the
// stream. It is bounded by its buffer length L, about sizeof(BufferItem) + 8 bytes
// per frame (one buffered frame and one kernel weight; 8 more with the opt-in trend
// rule on, its two weights), plus a small fixed part and the parsed tuning file.
// L is 2 x delayNum + 1, or 5 without delay, unless the tuning file sets another
// length; it is never below delayNum + 2. So a large delayNum, or a large tuned
// length, costs memory in proportion.
LUNAVEL_EXPORT int32_t createSmoothAlgo(SmoothHandle* smoothHandle, const AlgoInfo* algoInfo);

// Per-frame call, on the stream's thread. Returns 0 when the frame was taken in
// (use smoothOutput only if isResultValid is true; its frameIndex tells which
// earlier frame it belongs to), -1 for a null or empty handle, a null record, or
// a frame whose centre is (0, 0) (the history is dropped). On -1 smoothOutput is
// untouched. Never allocates once the engine's buffer has filled.
LUNAVEL_EXPORT int32_t getSmoothCropWindow(SmoothHandle* smoothHandle, const SmoothInfo* smoothInfo,
                                           SmoothOutput* smoothOutput);

// Drops the engine's frame history and filter state. Returns 0, or -1 for a null
// or empty handle.
LUNAVEL_EXPORT int32_t reset(SmoothHandle* smoothHandle);

}  // extern "C"

#endif  // LUNAVEL_SMOOTH_ALGO_H
