/*
 * Draws small deterministic AVI clips with OpenCV and checks rendered images. squarePath computes
 * the trajectory from the shape alone, and both moving-patch writers paint at exactly those
 * positions, so a test can call it again for the true place in frame k. Each of them builds a
 * fixed noisy background, then per frame restores it, pastes the patch and adds fresh noise. The
 * undecodable clip starts as a normal moving-square file whose bytes are then edited on disk.
 * Without LUNAVEL_REPLAY_WITH_OPENCV only the path is real, and the other functions return false.
 */
#include "TestVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

#ifdef LUNAVEL_REPLAY_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#endif

namespace lunavel::testing {

std::vector<SquarePosition> squarePath(const TestVideoShape& shape) {
    std::vector<SquarePosition> path;
    // Leaves 20 px free at both sides: width 320 and square 40 give a span of 240, so x runs from
    // 20 to 260 and the patch ends at 300.
    const double span = shape.width - shape.square - 40.0;
    for (int k = 0; k < shape.frames; ++k) {
        // A single frame would divide by zero, so it stays at the start; with no frames the path
        // is empty.
        const double t = shape.frames > 1 ? static_cast<double>(k) / (shape.frames - 1) : 0.0;
        const double x = 20.0 + span * t;
        // For height 240 and square 40, y starts at 100, dips to 160 about halfway and ends at
        // 108. A square taller than half the height can leave the frame, and OpenCV then throws
        // when the patch is pasted.
        const double y = 0.5 * (shape.height - shape.square) + 0.25 * shape.height * std::sin(3.0 * t);
        // Whole pixels, so the writers' casts to int lose nothing and the drawn corner equals the
        // returned one.
        path.push_back(SquarePosition{static_cast<float>(std::round(x)), static_cast<float>(std::round(y))});
    }
    return path;
}

#ifdef LUNAVEL_REPLAY_WITH_OPENCV

bool writeMovingSquare(const std::string& path, const TestVideoShape& shape) {
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), shape.fps,
                           cv::Size(shape.width, shape.height));
    if (!writer.isOpened()) {
        return false;
    }
    // Fixed seeds: the same video on every run.
    cv::RNG rng(12345);
    cv::Mat texture(shape.square, shape.square, CV_8UC3);
    for (int y = 0; y < shape.square; ++y) {
        for (int x = 0; x < shape.square; ++x) {
            // Checks of 5 px; colours are in OpenCV's blue, green, red order.
            const bool check = ((x / 5) + (y / 5)) % 2 == 0;
            texture.at<cv::Vec3b>(y, x) = check ? cv::Vec3b(30, 200, 240) : cv::Vec3b(200, 40, 60);
        }
    }
    cv::circle(texture, cv::Point(shape.square / 2, shape.square / 2), shape.square / 4, cv::Scalar(255, 255, 255),
               cv::FILLED);
    cv::Mat background(shape.height, shape.width, CV_8UC3);
    rng.fill(background, cv::RNG::UNIFORM, cv::Scalar::all(60), cv::Scalar::all(140));
    cv::GaussianBlur(background, background, cv::Size(5, 5), 1.5);
    cv::Mat frame;
    cv::Mat noise(shape.height, shape.width, CV_8UC3);
    for (const SquarePosition& p : squarePath(shape)) {
        background.copyTo(frame);
        // Size and type must match the region, or copyTo would allocate a new image instead of
        // painting into the frame.
        texture.copyTo(frame(cv::Rect(static_cast<int>(p.x), static_cast<int>(p.y), shape.square, shape.square)));
        rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(12));
        // The addition saturates at 255, so the white disc stays white. The generator runs on
        // between frames, so the noise changes from frame to frame but repeats from run to run.
        frame += noise;
        writer.write(frame);
    }
    writer.release();
    return true;
}

bool writeMovingFace(const std::string& path, const std::string& photo, const TestVideoShape& shape,
                     const FaceVideoPlan& plan) {
    // The player's face in messi5.jpg: the square that the frontal face cascade finds there, centred.
    const cv::Mat image = cv::imread(photo, cv::IMREAD_COLOR);
    // An unreadable photograph gives an empty image with 0 columns and fails here too, before the
    // fixed crop is taken.
    if (image.cols != 548 || image.rows != 342) {
        return false;
    }
    cv::Mat face;
    cv::resize(image(cv::Rect(218, 87, 52, 52)), face, cv::Size(shape.square, shape.square), 0.0, 0.0,
               cv::INTER_LINEAR);
    cv::Mat small;
    // A 40 px face gives a 28 px copy.
    cv::resize(face, small, cv::Size(), 0.7, 0.7, cv::INTER_AREA);
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), shape.fps,
                           cv::Size(shape.width, shape.height));
    if (!writer.isOpened()) {
        return false;
    }
    // The same seed and order of draws as in writeMovingSquare, so equal shapes get the same
    // background and noise.
    cv::RNG rng(12345);
    cv::Mat background(shape.height, shape.width, CV_8UC3);
    rng.fill(background, cv::RNG::UNIFORM, cv::Scalar::all(60), cv::Scalar::all(140));
    cv::GaussianBlur(background, background, cv::Size(5, 5), 1.5);
    cv::Mat frame;
    cv::Mat noise(shape.height, shape.width, CV_8UC3);
    const std::vector<SquarePosition> positions = squarePath(shape);
    for (int k = 0; k < shape.frames; ++k) {
        const SquarePosition& p = positions[static_cast<std::size_t>(k)];
        const cv::Rect at(static_cast<int>(p.x), static_cast<int>(p.y), shape.square, shape.square);
        background.copyTo(frame);
        // Frame numbers count from 0; one outside the clip never matches.
        if (std::find(plan.hidden.begin(), plan.hidden.end(), k) != plan.hidden.end()) {
            frame(at).setTo(cv::Scalar(90, 110, 120));
        } else {
            face.copyTo(frame(at));
        }
        // Independent of hiding, and drawn later, so the small copy lies on top where the two
        // overlap. It must fit inside the frame at secondAt.
        if (std::find(plan.secondFace.begin(), plan.secondFace.end(), k) != plan.secondFace.end()) {
            small.copyTo(frame(cv::Rect(static_cast<int>(plan.secondAt.x), static_cast<int>(plan.secondAt.y),
                                        small.cols, small.rows)));
        }
        rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(12));
        frame += noise;
        writer.write(frame);
    }
    writer.release();
    return true;
}

bool writeUndecodableVideo(const std::string& path, const TestVideoShape& shape) {
    if (!writeMovingSquare(path, shape)) {
        return false;
    }
    std::string bytes;
    {
        // The inner block closes the input before the same path is reopened for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every "00dc" chunk (a compressed frame) keeps its header and size; its data becomes zeros.
    for (std::size_t at = bytes.find("00dc", bytes.find("movi")); at != std::string::npos && at + 8 <= bytes.size();
         at = bytes.find("00dc", at + 8)) {
        uint32_t size = 0;
        for (int i = 3; i >= 0; --i) {
            // The size is little-endian, so the highest byte is read first: 10 27 00 00 becomes
            // 0x2710, or 10000.
            size = size << 8 | static_cast<unsigned char>(bytes[at + 4 + static_cast<std::size_t>(i)]);
        }
        // A size that runs past the end of the file is cut to it.
        const std::size_t end = std::min(bytes.size(), at + 8 + size);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                  '\0');
        // The loop adds 8 again, so the search resumes right after the data: a chunk at 1000 with
        // size 500 ends at 1508, and at becomes 1500.
        at = end - 8;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

bool pngHasContent(const std::string& path) {
    const cv::Mat image = cv::imread(path, cv::IMREAD_GRAYSCALE);
    if (image.empty()) {
        return false;
    }
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(image, mean, deviation);
    // A flat image deviates by 0. Black on 0.1% of a white page gives about 8 and passes; 0.01%
    // gives about 2.5 and does not. Colours that share one grey level count as flat.
    return deviation[0] > 5.0;
}

#else

bool writeMovingSquare(const std::string&, const TestVideoShape&) { return false; }
bool writeMovingFace(const std::string&, const std::string&, const TestVideoShape&, const FaceVideoPlan&) {
    return false;
}
bool writeUndecodableVideo(const std::string&, const TestVideoShape&) { return false; }
bool pngHasContent(const std::string&) { return false; }

#endif

}  // namespace lunavel::testing
