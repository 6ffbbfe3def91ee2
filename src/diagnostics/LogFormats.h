// Every line the library logs, each written once: the engine logs with these formats, and the tools and
// benchmarks that read or rebuild the library's lines take them from here.
#ifndef LUNAVEL_LOG_FORMATS_H
#define LUNAVEL_LOG_FORMATS_H

#include <cstddef>

// The head of every line: the name of the function that writes it and the source line.
#define LUNAVEL_LOG_HEAD_ "[%s.%-4d] "
// Information lines carry a marker after the head; the one error line does not.
#define LUNAVEL_LOG_MARKER_ "Lunavel LOG: "
#define LUNAVEL_LOG_INFO_(text) LUNAVEL_LOG_HEAD_ LUNAVEL_LOG_MARKER_ text

namespace lunavel {

// The tag of every line.
inline constexpr const char* kLogTag = "Smooth_ALGO";

}  // namespace lunavel

namespace lunavel::logfmt {

inline constexpr char kHead[] = LUNAVEL_LOG_HEAD_;
inline constexpr char kInfoMarker[] = LUNAVEL_LOG_MARKER_;
inline constexpr char kInfoHead[] = LUNAVEL_LOG_INFO_("");

// The exported functions.
inline constexpr char kStartCreating[] = LUNAVEL_LOG_INFO_("Start creating SmoothAlgo");
inline constexpr char kCreateWithoutHandle[] = LUNAVEL_LOG_INFO_("In createSmoothAlgo, smoothHandle is nullptr");
inline constexpr char kCreateFailed[] = LUNAVEL_LOG_INFO_("createSmoothAlgo failed, return nullptr");
inline constexpr char kCallWithoutEngine[] =
    LUNAVEL_LOG_INFO_("in getSmoothCropWindow, smoothHandle or smoothHandle->smooth is nullptr");

// The engine's construction and reset.
inline constexpr char kBuildTime[] = LUNAVEL_LOG_INFO_("build time %s %s");
inline constexpr char kAlgoInfo[] = LUNAVEL_LOG_INFO_("delayNum[%d], platform[%d], streamType[%d]");
inline constexpr char kReset[] = LUNAVEL_LOG_INFO_("Smooth reset.");
inline constexpr char kTuning[] = LUNAVEL_LOG_INFO_(
    "XMLConfig  BufferLen_delay[%d], BufferLen_noDelay[%d], staticThres[%f], distanceThres[%f], sigma[%f], "
    "outputCoordType[%d], dumpFilePath[%s]");
// Only when an opt-in key is on, right after the tuning line.
inline constexpr char kHoldTuning[] = LUNAVEL_LOG_INFO_("XMLConfig  holdRadius[%f], resetOnLost[%d]");
// Only when the trend rule is on, after the tuning line and the hold line.
inline constexpr char kTrendTuning[] = LUNAVEL_LOG_INFO_("XMLConfig  trendSmoothing[%f], followExit[%f]");

// One frame.
inline constexpr char kNoFrameRecord[] = LUNAVEL_LOG_INFO_("In getSmoothCropWindow, smoothInfo is nullptr");
inline constexpr char kNoOutputRecord[] = LUNAVEL_LOG_INFO_("In getSmoothCropWindow, smoothOUtput is nullptr");
inline constexpr char kFrameRecord[] = LUNAVEL_LOG_INFO_(
    "frameIndex[%lld], eisInfo.eisInputWidth[%d], eisInfo.eisInputHeight[%d], eisInfo.eisOutputWidth[%d], "
    "eisInfo.eisOutputHeight[%d], eisInfo.cornerPointsDiff[0].x[%f], eisInfo.cornerPointsDiff[0].y[%f], "
    "eisInfo.cornerPointsDiff[1].x[%f], eisInfo.cornerPointsDiff[1].y[%f], eisInfo.cornerPointsDiff[2].x[%f], "
    "eisInfo.cornerPointsDiff[2].y[%f], eisInfo.cornerPointsDiff[3].x[%f], eisInfo.cornerPointsDiff[3].y[%f], "
    "trackingInfo.rotation[%d], trackingInfo.centerPoint.x[%f], trackingInfo.centerPoint.y[%f], "
    "trackingInfo.trackingInputWidth[%d], trackingInfo.trackingInputHeight[%d], "
    "trackingInfo.cropWindowWidth[%d], trackingInfo.cropWindowHeight[%d], recordStatus[%d] ");
inline constexpr char kInvalidInput[] = LUNAVEL_LOG_INFO_("[getSmoothCropWindow] Invalid input, reset smooth status");
inline constexpr char kCursor[] = LUNAVEL_LOG_INFO_("[getSmoothCropWindow] curItemIdx: %d");
inline constexpr char kFinalOutput[] = LUNAVEL_LOG_INFO_(
    "[getSmoothCropWindow] Final Output, isResultValid: %d, cropCenter.x: %f, cropCenter.y: %f "
    "cropWindowWidth: %d, cropWindowHeight: %d, timeCost: %f");
// The one error line (priority 6).
inline constexpr char kMappingRefused[] =
    LUNAVEL_LOG_HEAD_ "EIS input image size less than tracking input image: EIS[%d %d], tracking[%d %d]";
inline constexpr char kMapped[] = LUNAVEL_LOG_INFO_(
    "[transferToEISCoord] bufferItem.centerPoint.x: %f, bufferItem.centerPoint.y: %f bufferItem "
    "cropWindwoHeight: %d, bufferItem cropWindowWidth: %d");
inline constexpr char kFitting[] = LUNAVEL_LOG_INFO_(
    "[fitToOutImageBoud] centerPoint.x: %f, centerPoint.y: %f cropWidthHalf: %f, cropHeightHalf: %f, "
    "outWidth: %f, outHeight: %F");

// The filters.
inline constexpr char kGaussianSigma[] = LUNAVEL_LOG_INFO_("[GaussianFilter] sigma: %f");
inline constexpr char kKernelWeight[] = LUNAVEL_LOG_INFO_("%f");
inline constexpr char kMotionFilter[] =
    LUNAVEL_LOG_INFO_("[MotionFilter] curIdx: %d, staticThres: %f, distanceThres: %f");

// The text of an information format after its head: what follows "Lunavel LOG: " in the line.
constexpr const char* infoText(const char* infoFormat) { return infoFormat + (sizeof(kInfoHead) - 1); }

}  // namespace lunavel::logfmt

#undef LUNAVEL_LOG_INFO_
#undef LUNAVEL_LOG_MARKER_
#undef LUNAVEL_LOG_HEAD_

#endif  // LUNAVEL_LOG_FORMATS_H
