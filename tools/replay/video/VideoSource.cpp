/*
 * Opens a video with OpenCV's FFmpeg backend and hands out its frames in order. The constructor
 * decodes the first frame to learn the size and keeps it for the first read(); later calls decode
 * onwards. Failures to open throw VideoError, while a later frame that does not decode ends the
 * video like its normal end.
 */
#include "video/VideoSource.h"

#include <opencv2/core/utils/logger.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace lunavel::replay {

void quietOpenCv() {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    // FFmpeg's own messages too (a damaged file prints one per frame), unless the user asks for them.
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);
}

VideoSource::VideoSource(const std::string& path) {
    // Comes before the capture opens, because the backend takes its log level from the
    // environment.
    quietOpenCv();
    info_.path = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw VideoError(path + ": no such file");
    }
    if (std::filesystem::is_directory(path, ec)) {
        throw VideoError(path + ": is a directory, not a video");
    }
    try {
        capture_.open(path, cv::CAP_FFMPEG);
    } catch (const cv::Exception& error) {
        throw VideoError(path + ": does not open as a video (" + error.what() + ")");
    }
    if (!capture_.isOpened()) {
        throw VideoError(path + ": does not open as a video (no stream the FFmpeg backend can decode)");
    }
    bool decoded = false;
    try {
        decoded = capture_.read(first_) && !first_.empty();
    } catch (const cv::Exception&) {
        decoded = false;
    }
    if (!decoded) {
        throw VideoError(path + ": opens but its first frame cannot be decoded");
    }
    info_.width = first_.cols;
    info_.height = first_.rows;
    const double fps = capture_.get(cv::CAP_PROP_FPS);
    // 0 stands for an unknown rate: NaN, infinity, negative values and anything from 1000 up
    // become 0.
    info_.fps = std::isfinite(fps) && fps > 0.0 && fps < 1000.0 ? fps : 0.0;
    const double count = capture_.get(cv::CAP_PROP_FRAME_COUNT);
    info_.frameCount = std::isfinite(count) && count > 0.0 ? static_cast<int64_t>(count) : 0;
}

bool VideoSource::read(cv::Mat& frame) {
    if (firstPending_) {
        firstPending_ = false;
        frame = first_;
        // Assigning a Mat shares its pixels; emptying first_ drops the source's hold on them.
        first_ = cv::Mat();
        ++position_;
        return true;
    }
    bool ok = false;
    try {
        ok = capture_.read(frame) && !frame.empty();
    } catch (const cv::Exception&) {
        ok = false;
    }
    if (ok) {
        // info_ promises one size for the whole video, so a change is an error rather than an end.
        // position_ is still this frame's index, counted from 0.
        if (frame.cols != info_.width || frame.rows != info_.height) {
            throw VideoError(info_.path + ": frame " + std::to_string(position_) + " is " + std::to_string(frame.cols) +
                             "x" + std::to_string(frame.rows) + ", the video began at " + std::to_string(info_.width) +
                             "x" + std::to_string(info_.height));
        }
        ++position_;
    }
    return ok;
}

}  // namespace lunavel::replay
