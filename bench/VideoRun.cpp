// Frames per second of lunavel-replay's video run against decoding alone, stage by stage:
//   lunavel-bench-video VIDEO TRACK [OUT]     e.g. vtest.avi box=613,263,40,105@200
// Stages: decoding alone; decoding and tracking; the engine; decoding, drawing and encoding the preview;
// encoding alone (the decoded frames pasted into preview-sized frames); the whole run as the tool does it.
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "read/VideoTracking.h"
#include "run/Runner.h"
#include "video/Loader.h"
#include "video/VideoEncoder.h"
#include "video/VideoSource.h"
#include "write/Preview.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// All stages share one frame count, so the last column, a ratio of rates, equals stage time over
// decoding time. With 500 frames decoded in 2 s (250 frames/s), a stage that takes 5 s runs at 100
// frames/s and shows 2.50; the decode row itself shows 1.00.
void row(const char* stage, double frames, double seconds, double decodeFps) {
    const double fps = frames / seconds;
    std::printf("%-34s %8.0f frames %8.2f s %9.1f frames/s %7.2f x decoding time\n", stage, frames, seconds, fps,
                decodeFps / fps);
}

}  // namespace

// The stages build on each other and must keep their order: decoding gives the frame count and
// video size, tracking gives the stream, the engine gives the run to draw, and the preview gives
// the size and rate for encoding alone.
int main(int argc, char** argv) {
    using namespace lunavel::replay;
    if (argc < 3) {
        std::cerr << "usage: lunavel-bench-video VIDEO box=X,Y,W,H[@FRAME]|faces [OUT]\n";
        return 2;
    }
    const std::string video = argv[1];
    const std::string out =
        argc > 3 ? argv[3] : (std::filesystem::temp_directory_path() / "lunavel-bench-video").string();
    std::filesystem::create_directories(out);
    std::string error;
    // Parsed before any decoding, so a mistyped request ends at once with status 2, the same as
    // wrong usage; failures during the stages return 1.
    const std::optional<TrackRequest> request = parseTrackRequest(argv[2], error);
    if (!request) {
        std::cerr << error << "\n";
        return 2;
    }
    try {
        quietOpenCv();
        std::printf("video: %s, OpenCV %s, %d threads\n", video.c_str(), CV_VERSION, cv::getNumThreads());

        auto start = Clock::now();
        VideoSource source(video);
        cv::Mat frame;
        std::vector<cv::Mat> kept;
        while (source.read(frame)) {
            if (kept.size() < 200) {
                // A deep copy is needed because copying a cv::Mat shares its pixels, and the next
                // read may write into the same buffer. The cap of 200 bounds the memory; encoding
                // alone cycles through these frames.
                kept.push_back(frame.clone());
            }
        }
        // The position after the last read serves as the frame count for every row below.
        const double frames = static_cast<double>(source.position());
        const double decode = secondsSince(start);
        const double decodeFps = frames / decode;
        const VideoInfo info = source.info();
        std::printf("%d x %d, %.3g frames/s of video; preview encoder: %s\n\n", info.width, info.height, info.fps,
                    VideoEncoder::available() ? "libx264 (ultrafast) through FFmpeg's libraries" : "OpenCV's writer");
        row("decode", frames, decode, decodeFps);

        Geometry geometry;
        // Tracking, EIS input and EIS output all get the video's own size, so the three spaces
        // share one pixel grid.
        geometry.trackingWidth = geometry.eisInputWidth = geometry.eisOutputWidth = info.width;
        geometry.trackingHeight = geometry.eisInputHeight = geometry.eisOutputHeight = info.height;
        start = Clock::now();
        // Takes the path, not the frames decoded above, so this stage pays for decoding again, as
        // its label says.
        const TrackedVideo tracked = trackVideo(video, *request, geometry, false);
        row("decode + track", frames, secondsSince(start), decodeFps);

        start = Clock::now();
        const RunResult run = runStream(tracked.stream, RunConfig{});
        row("engine", frames, secondsSince(start), decodeFps);

        PreviewRequest preview;
        preview.videoPath = video;
        // The request holds plain pointers to the stream, the run and the boxes, so those locals
        // must stay alive and in place until writePreview returns.
        preview.stream = &tracked.stream;
        preview.runs.push_back(PreviewRun{"viewer's crop", &run});
        preview.boxes = &tracked.boxes;
        preview.folder = out;
        start = Clock::now();
        const PreviewFile file = writePreview(preview);
        row("decode + draw + encode (preview)", frames, secondsSince(start), decodeFps);

        // The preview's own encoder when the tool has it, else OpenCV's writer, as the preview does.
        const std::string encodeOnly = (std::filesystem::path(out) / "encode-only.mp4").string();
        // Just one of the two is put to use; a null encoder is what later sends the frames to the
        // writer.
        std::unique_ptr<VideoEncoder> encoder;
        cv::VideoWriter writer;
        if (VideoEncoder::available()) {
            encoder = std::make_unique<VideoEncoder>(encodeOnly, file.width, file.height, file.fps);
        } else {
            writer.open(encodeOnly, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('a', 'v', 'c', '1'), file.fps,
                        cv::Size(file.width, file.height));
        }
        cv::Mat canvas(file.height, file.width, CV_8UC3, cv::Scalar::all(0));
        // The encoder is already open and the canvas allocated when the clock starts, so setting
        // them up is not timed.
        start = Clock::now();
        for (double k = 0; k < frames; ++k) {
            const cv::Mat& f = kept[static_cast<std::size_t>(k) % kept.size()];
            f.copyTo(canvas(cv::Rect(0, 0, f.cols, f.rows)));
            // The second copy is aligned to the right edge: in a 1536-pixel preview, a 768-pixel
            // frame starts at x = 768. Both rectangles must lie inside the canvas, otherwise
            // OpenCV throws; as size and type match, copyTo writes into the canvas without
            // reallocating.
            f.copyTo(canvas(cv::Rect(file.width - f.cols, 0, f.cols, f.rows)));
            if (encoder != nullptr) {
                encoder->write(canvas.data, canvas.step);
            } else {
                writer.write(canvas);
            }
        }
        // Finished before the clock is read, so that frames still held by the encoder count
        // towards its time. Releasing a writer that was never opened does nothing.
        if (encoder != nullptr) {
            encoder->finish();
        }
        writer.release();
        row("encode alone", frames, secondsSince(start), decodeFps);

        std::vector<std::string> args = {"lunavel-replay", "--video", video, "--track", argv[2], "--out", out};
        std::vector<char*> cargs;
        // The pointers refer to the strings' own buffers, so args must not be changed from here
        // until runMain returns.
        for (std::string& a : args) {
            cargs.push_back(a.data());
        }
        std::ostringstream summary;
        // The tool's summary goes to a string, which keeps it out of the table. The rows are
        // printed with printf and are not affected by the swap.
        std::streambuf* const console = std::cout.rdbuf(summary.rdbuf());
        start = Clock::now();
        const int status = runMain(static_cast<int>(cargs.size()), cargs.data());
        // Read before the stream buffer is put back and the status checked, so only the run itself
        // is timed.
        const double whole = secondsSince(start);
        std::cout.rdbuf(console);
        if (status != 0) {
            std::cerr << "lunavel-bench-video: the whole run failed with status " << status << "\n";
            return 1;
        }
        row("whole run (lunavel-replay)", frames, whole, decodeFps);
    } catch (const std::exception& e) {
        std::cerr << "lunavel-bench-video: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
