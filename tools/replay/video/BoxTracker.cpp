/*
 * Follows one subject with OpenCV's CSRT tracker, started on the given box rounded to whole
 * pixels. The tracker carries its state from call to call, so the frames have to come in video
 * order.
 */
#include "video/BoxTracker.h"

#include <cmath>

namespace lunavel::replay {

BoxTracker::BoxTracker(const cv::Mat& frame, const Box& box) : tracker_(cv::TrackerCSRT::create()) {
    tracker_->init(frame,
                   cv::Rect(static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
                            static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height))));
}

std::optional<Box> BoxTracker::next(const cv::Mat& frame) {
    cv::Rect found;
    // A hit with an empty rectangle counts as lost too.
    if (!tracker_->update(frame, found) || found.width <= 0 || found.height <= 0) {
        return std::nullopt;
    }
    return Box{static_cast<float>(found.x), static_cast<float>(found.y), static_cast<float>(found.width),
               static_cast<float>(found.height)};
}

}  // namespace lunavel::replay
