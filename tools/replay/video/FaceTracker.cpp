/*
 * Finds faces in each frame with a Haar cascade and follows one of them. The constructor loads the
 * cascade or throws; next turns the frame to grey, evens out its contrast, detects, and picks one
 * face by its distance to the last centre. That centre is the state shared between calls, so
 * frames should come in order.
 */
#include "video/FaceTracker.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace lunavel::replay {

FaceTracker::FaceTracker(const std::string& cascadePath) {
    bool loaded = false;
    // Loading can fail by returning false or by throwing; both end in the same VideoError.
    try {
        loaded = cascade_.load(cascadePath);
    } catch (const cv::Exception&) {
        loaded = false;
    }
    if (!loaded) {
        throw VideoError(cascadePath + ": the face detector's cascade does not load (Debian ships it in opencv-data)");
    }
}

std::string FaceTracker::defaultCascade() {
#ifdef LUNAVEL_REPLAY_FACE_CASCADE
    return LUNAVEL_REPLAY_FACE_CASCADE;
#else
    return "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
#endif
}

std::optional<Box> FaceTracker::next(const cv::Mat& frame) {
    if (frame.channels() == 1) {
        gray_ = frame;
    } else {
        cv::cvtColor(frame, gray_, cv::COLOR_BGR2GRAY);
    }
    cv::equalizeHist(gray_, gray_);
    std::vector<cv::Rect> faces;
    // Faces under a twentieth of the shorter side are ignored, and never less than 24 pixels:
    // 1920x1080 gives 54, 320x240 gives 24.
    const int smallest = std::max(24, std::min(frame.cols, frame.rows) / 20);
    cascade_.detectMultiScale(gray_, faces, 1.1, 4, 0, cv::Size(smallest, smallest));
    if (faces.empty()) {
        return std::nullopt;
    }
    const cv::Rect* chosen = nullptr;
    double best = 0.0;
    for (const cv::Rect& face : faces) {
        const cv::Point2f centre(static_cast<float>(face.x) + 0.5f * static_cast<float>(face.width),
                                 static_cast<float>(face.y) + 0.5f * static_cast<float>(face.height));
        // The distance is negated so that the higher score wins in both cases: 10 pixels away
        // beats 50, as -10 is above -50.
        const double score = previous_ ? -cv::norm(centre - *previous_) : static_cast<double>(face.area());
        if (chosen == nullptr || score > best) {
            best = score;
            chosen = &face;
        }
    }
    // A frame without faces leaves this untouched, so the search resumes near the last face.
    previous_ = cv::Point2f(static_cast<float>(chosen->x) + 0.5f * static_cast<float>(chosen->width),
                            static_cast<float>(chosen->y) + 0.5f * static_cast<float>(chosen->height));
    return Box{static_cast<float>(chosen->x), static_cast<float>(chosen->y), static_cast<float>(chosen->width),
               static_cast<float>(chosen->height)};
}

}  // namespace lunavel::replay
