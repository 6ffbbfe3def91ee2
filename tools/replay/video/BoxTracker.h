// One subject followed from a given box by OpenCV's CSRT tracker.
#ifndef LUNAVEL_REPLAY_BOX_TRACKER_H
#define LUNAVEL_REPLAY_BOX_TRACKER_H

#include <opencv2/core.hpp>
#include <opencv2/tracking.hpp>

#include <optional>

#include "read/VideoTracking.h"

namespace lunavel::replay {

class BoxTracker {
public:
    // Starts on `box` in `frame`.
    BoxTracker(const cv::Mat& frame, const Box& box);
    // The box in the next frame, or nothing when the tracker lost the subject in it; the tracker keeps
    // trying on the frames after.
    std::optional<Box> next(const cv::Mat& frame);

private:
    cv::Ptr<cv::Tracker> tracker_;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_BOX_TRACKER_H
