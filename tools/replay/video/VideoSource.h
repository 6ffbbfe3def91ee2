// Frames of a video file, decoded by OpenCV's FFmpeg backend, with errors that name the file.
#ifndef LUNAVEL_REPLAY_VIDEO_SOURCE_H
#define LUNAVEL_REPLAY_VIDEO_SOURCE_H

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cstdint>
#include <string>

#include "read/VideoTracking.h"

namespace lunavel::replay {

class VideoSource {
public:
    // Throws VideoError when the file is missing, does not open as a video or its first frame does not decode.
    explicit VideoSource(const std::string& path);

    const VideoInfo& info() const { return info_; }

    // The next frame into `frame`; false at the end of the video. The first call returns the frame that
    // the constructor decoded.
    bool read(cv::Mat& frame);
    // Frames handed out so far.
    int64_t position() const { return position_; }

private:
    VideoInfo info_;
    cv::VideoCapture capture_;
    cv::Mat first_;
    bool firstPending_ = true;
    int64_t position_ = 0;
};

// Quiets OpenCV's own warnings on standard error; the tool reports failures itself.
void quietOpenCv();

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_VIDEO_SOURCE_H
