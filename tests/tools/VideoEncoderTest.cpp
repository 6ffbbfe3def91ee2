// The preview's own H.264 encoder: every frame in, the size kept, thin coloured lines kept coloured, the index
// at the front of the file, and sizes or places it cannot write refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "support/Fixtures.h"
#include "video/VideoEncoder.h"

#ifdef LUNAVEL_REPLAY_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#endif

namespace lunavel::replay {
namespace {

#ifdef LUNAVEL_REPLAY_WITH_OPENCV

using lunavel::testing::TempFolder;

class VideoEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VideoEncoder::available()) {
            GTEST_SKIP() << "built without FFmpeg's libraries, or this FFmpeg has no libx264";
        }
    }

    TempFolder folder_;
};

// The top-level boxes of an MP4 file, in order.
std::string boxesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string order;
    unsigned char header[8];
    while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
        uint64_t size = (uint64_t{header[0]} << 24) | (uint64_t{header[1]} << 16) | (uint64_t{header[2]} << 8) |
                        uint64_t{header[3]};
        order += std::string(reinterpret_cast<char*>(header) + 4, 4) + " ";
        if (size == 1) {
            unsigned char large[8];
            in.read(reinterpret_cast<char*>(large), sizeof large);
            size = 0;
            for (unsigned char b : large) {
                size = (size << 8) | b;
            }
            size -= 8;
        } else if (size < 8) {
            break;
        }
        in.seekg(static_cast<std::streamoff>(size - 8), std::ios::cur);
    }
    return order;
}

TEST_F(VideoEncoderTest, EveryFrameIsKeptAtItsSizeAndThinLinesKeepTheirColour) {
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    constexpr int kFrames = 25;
    const std::string path = folder_.path() + "lines.mp4";
    // Frames cut out of a wider image, so that rows lie further apart than the frame is wide.
    cv::Mat wide(kHeight, kWidth + 40, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat frame = wide(cv::Rect(20, 0, kWidth, kHeight));
    const cv::Scalar orange(0, 150, 255);
    {
        VideoEncoder encoder(path, kWidth, kHeight, 10.0);
        for (int k = 0; k < kFrames; ++k) {
            frame.setTo(cv::Scalar(0, 0, 0));
            // One-pixel lines on an odd and an even row and column, where 4:2:0 chroma is shared with black.
            frame.row(41).setTo(orange);
            frame.row(80).setTo(orange);
            frame.col(31).setTo(orange);
            frame.col(100).setTo(orange);
            // Something that moves, so that no two frames are the same.
            cv::rectangle(frame, cv::Rect(2 * k, 100, 10, 10), cv::Scalar(255, 255, 255), cv::FILLED);
            encoder.write(frame.data, frame.step);
        }
        encoder.finish();
        EXPECT_EQ(encoder.frames(), kFrames);
    }
    const std::string boxes = boxesOf(path);
    EXPECT_LT(boxes.find("moov"), boxes.find("mdat")) << boxes;

    cv::VideoCapture video(path, cv::CAP_FFMPEG);
    ASSERT_TRUE(video.isOpened());
    int frames = 0;
    cv::Mat decoded;
    while (video.read(decoded)) {
        ++frames;
        ASSERT_EQ(decoded.cols, kWidth);
        ASSERT_EQ(decoded.rows, kHeight);
        if (frames != 1 && frames != kFrames) {
            continue;
        }
        SCOPED_TRACE("frame " + std::to_string(frames));
        struct Spot {
            const char* what;
            int x, y;
        };
        for (const Spot& spot : {Spot{"odd row", 60, 41}, Spot{"even row", 60, 80}, Spot{"odd column", 31, 60},
                                 Spot{"even column", 100, 60}}) {
            SCOPED_TRACE(spot.what);
            const cv::Vec3b p = decoded.at<cv::Vec3b>(spot.y, spot.x);
            // Orange, even at half its chroma: red well above blue. Without its chroma it would be grey.
            EXPECT_GT(static_cast<int>(p[2]) - static_cast<int>(p[0]), 60)
                << "BGR " << int{p[0]} << "," << int{p[1]} << "," << int{p[2]};
        }
    }
    EXPECT_EQ(frames, kFrames);
}

TEST_F(VideoEncoderTest, SizesAndPlacesItCannotWriteAreRefused) {
    struct Case {
        const char* what;
        std::string path;
        int width, height;
    };
    const Case cases[] = {
        {"odd width", folder_.path() + "odd.mp4", 161, 120},
        {"odd height", folder_.path() + "odd.mp4", 160, 121},
        {"no such folder", folder_.path() + "missing/preview.mp4", 160, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(VideoEncoder(c.path, c.width, c.height, 10.0), EncoderError);
    }
}

#endif

}  // namespace
}  // namespace lunavel::replay
