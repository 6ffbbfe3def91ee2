// Faces found in every frame by a Haar cascade; the one followed is the detection nearest the last face
// followed (the largest one to begin with).
#ifndef LUNAVEL_REPLAY_FACE_TRACKER_H
#define LUNAVEL_REPLAY_FACE_TRACKER_H

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <optional>
#include <string>

#include "read/VideoTracking.h"

namespace lunavel::replay {

class FaceTracker {
public:
    // Throws VideoError when the cascade file does not load.
    explicit FaceTracker(const std::string& cascadePath);
    std::optional<Box> next(const cv::Mat& frame);

    // The frontal face cascade this build was configured with.
    static std::string defaultCascade();

private:
    cv::CascadeClassifier cascade_;
    cv::Mat gray_;
    std::optional<cv::Point2f> previous_;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_FACE_TRACKER_H
