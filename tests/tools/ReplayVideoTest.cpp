// Video in and out: tracking a subject from a video, the preview video, trajectory.csv and bad video input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Cli.h"
#include "TestVideo.h"
#include "ToolRun.h"
#include "VideoCommand.h"
#include "read/VideoTracking.h"
#include "run/Runner.h"
#include "run/Sweep.h"
#include "support/Fixtures.h"
#include "video/Loader.h"
#include "write/Preview.h"

#ifdef LUNAVEL_REPLAY_WITH_OPENCV
#include <opencv2/videoio.hpp>
#endif

namespace lunavel::replay {
namespace {

using lunavel::testing::runReplayCaptured;
using lunavel::testing::TempFolder;
using lunavel::testing::TestVideoShape;
using lunavel::testing::ToolRun;

// Builds the --track argument for the square's place in the first frame, as box=x,y,width,height.
// The corner is cut to whole pixels. The suffix carries extras such as "@500", the frame to start
// from.
std::string boxArgument(const TestVideoShape& shape, const std::string& suffix = "") {
    const auto start = lunavel::testing::squarePath(shape).front();
    return "box=" + std::to_string(static_cast<int>(start.x)) + "," + std::to_string(static_cast<int>(start.y)) + "," +
           std::to_string(shape.square) + "," + std::to_string(shape.square) + suffix;
}

// Lists the names directly inside the folder, hidden ones included, in no particular order. The
// folder must exist, or the iterator throws.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!videoBuiltIn()) {
            // A skip in SetUp also keeps the test's body from running, so the tests of this
            // fixture may count on video support and on the file written below.
            GTEST_SKIP() << "lunavel-replay was built without OpenCV: no video tests";
        }
        video_ = folder_.path() + "square.avi";
        ASSERT_TRUE(lunavel::testing::writeMovingSquare(video_, shape_)) << "OpenCV cannot write " << video_;
    }

    TempFolder folder_;
    TestVideoShape shape_;
    std::string video_;
};

TEST_F(VideoTest, TheTrackerStaysOnTheMovingSquare) {
    TrackRequest request;
    const auto path = lunavel::testing::squarePath(shape_);
    // squarePath gives top left corners, which is the form the box wants. The tracker is started
    // exactly on the square, so later error is drift.
    request.box = Box{path[0].x, path[0].y, static_cast<float>(shape_.square), static_cast<float>(shape_.square)};
    Geometry geometry;
    // The EIS sizes are set to the video's own, so tracked positions and the expected path are in
    // the same pixels.
    geometry.eisInputWidth = geometry.eisOutputWidth = shape_.width;
    geometry.eisInputHeight = geometry.eisOutputHeight = shape_.height;
    const TrackedVideo tracked = trackVideo(video_, request, geometry, false);
    // One event per video frame, also where there is no subject. The loop below relies on it to
    // index events and path together.
    ASSERT_EQ(tracked.stream.events.size(), path.size());
    // Tracked results are centres while the path holds corners, so half the square is added to
    // compare them.
    const float half = 0.5f * static_cast<float>(shape_.square);
    for (std::size_t k = 0; k < path.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const TrackingInfo& t = tracked.stream.events[k].frame.trackingInfo;
        EXPECT_EQ(tracked.stream.events[k].frame.frameIndex, static_cast<int64_t>(k));
        EXPECT_NEAR(t.centerPoint.x, path[k].x + half, 3.0f);
        EXPECT_NEAR(t.centerPoint.y, path[k].y + half, 3.0f);
        // The crop is twice the box, centred on it.
        ASSERT_TRUE(tracked.boxes[k].has_value());
        const Box& b = *tracked.boxes[k];
        EXPECT_EQ(t.cropWindowWidth, static_cast<int32_t>(std::lround(2.0f * b.width)));
        // Exact equality is right here: the centre is expected to come from this same box by the
        // same arithmetic, so tracking error enters both sides alike.
        EXPECT_EQ(t.centerPoint.x, b.x + 0.5f * b.width);
        // The tracker may rescale its box as it follows, so the size gets a quarter of slack: 30
        // to 50 px for the 40 px square.
        EXPECT_NEAR(b.width, static_cast<float>(shape_.square), 0.25f * static_cast<float>(shape_.square));
        EXPECT_EQ(t.trackingInputWidth, shape_.width);
        EXPECT_EQ(tracked.stream.events[k].frame.eisInfo.eisOutputHeight, shape_.height);
    }
}

TEST_F(VideoTest, FramesBeforeTheStartFrameHaveNoSubject) {
    TrackRequest request;
    const auto path = lunavel::testing::squarePath(shape_);
    request.startFrame = 5;
    request.cropScale = 3.0;
    // The box describes the square where it is in frame 5, not in frame 0, because tracking begins
    // there.
    request.box = Box{path[5].x, path[5].y, static_cast<float>(shape_.square), static_cast<float>(shape_.square)};
    const TrackedVideo tracked = trackVideo(video_, request, Geometry{}, false);
    for (std::size_t k = 0; k < 5; ++k) {
        // A centre of zero is how a frame without subject is passed to the engine. The frames
        // still have their events, so frame numbers stay in step with the video.
        EXPECT_EQ(tracked.stream.events[k].frame.trackingInfo.centerPoint.x, 0.0f);
        EXPECT_FALSE(tracked.boxes[k].has_value());
    }
    // At the start frame the box is the one given, not a tracked one, so the crop is exactly three
    // times the square: 3 x 40 = 120. Fifteen frames later the centre has to be on the path again,
    // half a square from its corner.
    EXPECT_EQ(tracked.stream.events[5].frame.trackingInfo.cropWindowWidth, 3 * shape_.square);
    EXPECT_NEAR(tracked.stream.events[20].frame.trackingInfo.centerPoint.x, path[20].x + 20.0f, 3.0f);
}

// A face from a photograph moving over noise: followed to within a few pixels, a 3x crop by default, no subject
// while it is covered, and when a second face shows, the one nearest the last face is kept.
TEST(FaceTracking, FollowsTheFaceNearestTheLastOne) {
    // The path is set when the build is configured and may be empty, so a machine without the
    // photograph skips the test instead of failing it.
    const std::string photo = LUNAVEL_TEST_FACE_PHOTO;
    if (!videoBuiltIn()) {
        GTEST_SKIP() << "lunavel-replay was built without OpenCV: no video tests";
    }
    if (photo.empty() || !std::filesystem::exists(photo)) {
        GTEST_SKIP() << "no face photograph: install Debian's opencv-doc (messi5.jpg) and configure again";
    }
    TestVideoShape shape;
    shape.square = 84;
    lunavel::testing::FaceVideoPlan plan;
    // The main face is covered in frame 12 too, but the second face shows there, so frames 10 and
    // 11 are the ones without a subject.
    plan.hidden = {10, 11, 12};
    // Frame 12: the small face alone, so it is followed; 13: both, and the small one is still the nearest though
    // it is not the largest; 30: both, far from the small one.
    plan.secondFace = {12, 13, 30};
    TempFolder folder;
    const std::string video = folder.path() + "face.avi";
    ASSERT_TRUE(lunavel::testing::writeMovingFace(video, photo, shape, plan))
        << photo << " is not the expected 548x342 photograph, or OpenCV cannot write " << video;

    std::string error;
    const std::optional<TrackRequest> request = parseTrackRequest("faces", error);
    ASSERT_TRUE(request) << error;
    const TrackedVideo tracked = trackVideo(video, *request, Geometry{}, false);
    const auto path = lunavel::testing::squarePath(shape);
    ASSERT_EQ(tracked.stream.events.size(), path.size());
    const float half = 0.5f * static_cast<float>(shape.square);
    // The second face is drawn at 0.7 of the main one's size, about 59 px against 84, so its
    // centre lies 29.4 px from its corner and not 42.
    const float smallHalf = 0.35f * static_cast<float>(shape.square);
    for (std::size_t k = 0; k < path.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const TrackingInfo& t = tracked.stream.events[k].frame.trackingInfo;
        // Both parts of the centre and the crop must be zero. Holding on to the last known place
        // would hide the loss from the engine.
        if (k == 10 || k == 11) {
            EXPECT_FALSE(tracked.boxes[k].has_value());
            EXPECT_EQ(t.centerPoint.x, 0.0f);
            EXPECT_EQ(t.centerPoint.y, 0.0f);
            EXPECT_EQ(t.cropWindowWidth, 0);
            continue;
        }
        ASSERT_TRUE(tracked.boxes[k].has_value());
        const Box& b = *tracked.boxes[k];
        // The factor is applied to width and height separately, and each is rounded to a whole
        // pixel.
        EXPECT_EQ(t.cropWindowWidth, static_cast<int32_t>(std::lround(3.0f * b.width)));
        EXPECT_EQ(t.cropWindowHeight, static_cast<int32_t>(std::lround(3.0f * b.height)));
        // From frame 14 on the second face is gone and the main one is expected again. In frame 30
        // both show, and the last face followed was the main one, so it is kept.
        const bool small = k == 12 || k == 13;
        const float x = small ? plan.secondAt.x + smallHalf : path[k].x + half;
        const float y = small ? plan.secondAt.y + smallHalf : path[k].y + half;
        // The cascade's 10% scale steps move a box's centre by up to 3 px.
        EXPECT_NEAR(t.centerPoint.x, x, 4.0f);
        EXPECT_NEAR(t.centerPoint.y, y, 4.0f);
    }
}

// The whole run: preview frames and size, trajectory.csv that replays to the same results, report.html.
TEST_F(VideoTest, ATrackedRunWritesItsPreviewTrajectoryAndReportAndReplaysTheSame) {
    const std::string out = folder_.path() + "run";
    const ToolRun run = runReplayCaptured({"--video", video_, "--track", boxArgument(shape_), "--out", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("report:"), std::string::npos);
    for (const char* name : {"trajectory.csv", "results.csv", "plot.svg", "preview.mp4", "report.html"}) {
        EXPECT_TRUE(std::filesystem::exists(out + "/" + name)) << name;
    }
#ifdef LUNAVEL_REPLAY_WITH_OPENCV
    // The backend is named, so the file is decoded in the same way wherever the test runs and
    // OpenCV does not choose a reader by itself.
    cv::VideoCapture preview(out + "/preview.mp4", cv::CAP_FFMPEG);
    ASSERT_TRUE(preview.isOpened());
    cv::Mat frame;
    int frames = 0;
    while (preview.read(frame)) {
        ++frames;
        // The whole frame, and the viewer's crop at the same height with the output's aspect.
        EXPECT_EQ(frame.rows, shape_.height);
        // The output has the video's aspect here, so the crop panel comes out as wide as the frame
        // beside it.
        EXPECT_EQ(frame.cols, shape_.width + shape_.width);
    }
    // One preview frame per video frame: none may be lost at the end, where an encoder still holds
    // some back until it is closed.
    EXPECT_EQ(frames, shape_.frames);
#endif
    const std::string report = lunavel::testing::readWholeFile(out + "/report.html");
    EXPECT_NE(report.find("<video id=\"preview\""), std::string::npos);
    EXPECT_NE(report.find("<svg"), std::string::npos);
    EXPECT_NE(report.find("CSRT"), std::string::npos);

    // The same video and options give the same trajectory; replayed from it, the same results.
    const std::string again = folder_.path() + "again";
    // Tracking runs a second time from scratch, so this compares two computations and not two
    // copies of a file.
    ASSERT_EQ(runReplayCaptured({"--video", video_, "--track", boxArgument(shape_), "--out", again}).status, 0);
    EXPECT_EQ(lunavel::testing::readWholeFile(out + "/trajectory.csv"),
              lunavel::testing::readWholeFile(again + "/trajectory.csv"));
    // Equal results here need a trajectory.csv that keeps enough digits: a centre rounded on
    // writing could move the engine's output.
    const std::string replayed = folder_.path() + "replayed";
    const ToolRun replay =
        runReplayCaptured({"--input", out + "/trajectory.csv", "--video", video_, "--out", replayed});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(lunavel::testing::readWholeFile(out + "/results.csv"),
              lunavel::testing::readWholeFile(replayed + "/results.csv"));
    // With --input nothing is tracked, so there is no new trajectory to write.
    EXPECT_FALSE(std::filesystem::exists(replayed + "/trajectory.csv"));
}

TEST_F(VideoTest, ACompareTuningAddsAPanel) {
    const std::string tuning = folder_.path() + "b.xml";
    std::ofstream(tuning) << "<Smooth><gaussianSigma>2</gaussianSigma><staticThres>1</staticThres></Smooth>\n";
    const std::string out = folder_.path() + "ab";
    const ToolRun run = runReplayCaptured(
        {"--video", video_, "--track", boxArgument(shape_), "--compare-tuning", tuning, "--out", out});
    ASSERT_EQ(run.status, 0) << run.err;
#ifdef LUNAVEL_REPLAY_WITH_OPENCV
    cv::VideoCapture preview(out + "/preview.mp4", cv::CAP_FFMPEG);
    cv::Mat frame;
    ASSERT_TRUE(preview.read(frame));
    // Three panels of equal width: the whole frame, the crop under the first tuning and the crop
    // under the compared one.
    EXPECT_EQ(frame.cols, 3 * shape_.width);
#endif
    const std::string report = lunavel::testing::readWholeFile(out + "/report.html");
    // The second run is labelled with the tuning file's bare name, without the folder it was read
    // from.
    EXPECT_NE(report.find("B: b.xml"), std::string::npos);
}

// Every bad input: status 1, a message naming the file and the cause, and nothing under a final name.
TEST_F(VideoTest, BadVideoInputIsReportedAndLeavesNoHalfWrittenFile) {
    const std::string notVideo = folder_.path() + "notes.avi";
    std::ofstream(notVideo) << "this is not a video\n";
    const std::string blank = folder_.path() + "blank.avi";
    ASSERT_TRUE(lunavel::testing::writeUndecodableVideo(blank, shape_));
    const std::string truncated = folder_.path() + "truncated.avi";
    {
        const std::string whole = lunavel::testing::readWholeFile(video_);
        // The first 300 bytes start like the real file but break off too early for it to open as a
        // video.
        std::ofstream(truncated, std::ios::binary) << whole.substr(0, 300);
    }
    const std::string longCsv = folder_.path() + "long.csv";
    {
        std::ofstream csv(longCsv);
        csv << "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n";
        // Ten rows more than the video has frames, so the trajectory outlasts it.
        for (int k = 0; k < shape_.frames + 10; ++k) {
            csv << 100 + k << ",120,80,60\n";
        }
    }
    const std::string aFile = folder_.path() + "plain-file";
    std::ofstream(aFile) << "x";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string named;
        std::string cause;
    };
    const std::string missing = folder_.path() + "missing.avi";
    // The video cases fail at different stages, and the cause must tell them apart: not found, not
    // openable, openable but not decodable. In the 320x240 frame, the box from 300,220 with a side
    // of 40 would reach 340,260.
    const std::vector<Case> cases = {
        {"missing video", {"--video", missing, "--track", "faces"}, missing, "no such file"},
        {"not a video", {"--video", notVideo, "--track", "faces"}, notVideo, "does not open as a video"},
        {"truncated", {"--video", truncated, "--track", "faces"}, truncated, "does not open as a video"},
        {"cannot be decoded", {"--video", blank, "--track", "faces"}, blank, "cannot be decoded"},
        {"box outside the frame", {"--video", video_, "--track", "box=300,220,40,40"}, video_, "does not lie inside"},
        {"start frame beyond the end",
         {"--video", video_, "--track", boxArgument(shape_, "@500")},
         video_,
         "starts at frame 500"},
        {"video shorter than the trajectory",
         {"--input", longCsv, "--video", video_},
         video_,
         "ends after " + std::to_string(shape_.frames) + " frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case, so files left by one case cannot be blamed on the next.
        TempFolder out;
        std::vector<std::string> args = c.args;
        args.push_back("--out");
        args.push_back(out.bare());
        const ToolRun run = runReplayCaptured(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        // The previews, the report and temporary names are looked for, since a half-written one
        // could be taken for a result. Other files may remain.
        for (const std::string& name : namesIn(out.bare())) {
            EXPECT_TRUE(name != "preview.mp4" && name != "preview.webm" && name != "report.html" &&
                        name.find(".tmp-") == std::string::npos)
                << name << " left in the output folder";
        }
    }
    {
        SCOPED_TRACE("output folder that cannot be written");
        // A plain file stands where a folder is needed, and the message has to name that file.
        const ToolRun run =
            runReplayCaptured({"--video", video_, "--track", boxArgument(shape_), "--out", aFile + "/out"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(aFile), std::string::npos) << run.err;
    }
}

TEST(VideoOptions, CombinationsThatCannotWorkAreUsageErrors) {
    // The names refer to no real files: parsing alone must refuse these. The first five get wrong
    // which of --video, --input and --track belong together, or where an offset applies; the rest
    // cover a crop scale without tracking, malformed boxes, a zero scale, an unknown subject and a
    // sweep combined with video.
    const std::vector<std::vector<std::string>> cases = {
        {"--track", "faces"},
        {"--video-offset", "3"},
        {"--video", "a.avi"},
        {"--video", "a.avi", "--input", "a.csv", "--track", "faces"},
        {"--video", "a.avi", "--track", "faces", "--video-offset", "2"},
        {"--video", "a.avi", "--input", "a.csv", "--crop-scale", "2"},
        {"--video", "a.avi", "--track", "box=1,2,3"},
        {"--video", "a.avi", "--track", "box=1,2,0,4"},
        {"--video", "a.avi", "--track", "box=1,2,3,4@-1"},
        {"--video", "a.avi", "--track", "faces", "--crop-scale", "0"},
        {"--video", "a.avi", "--track", "people"},
        {"--video", "a.avi", "--input", "a.csv", "--sweep", "gaussianSigma=2,3"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& a : args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        EXPECT_THROW(parseArguments(args), UsageError);
    }
    if (videoBuiltIn()) {
        // A full valid argument shows that the refusals above are not blanket ones. With faces the
        // crop scale defaults to 3, where a box gets 2.
        const Options o = parseArguments({"--video", "a.avi", "--track", "box=10,20,30,40@7", "--crop-scale", "2.5"});
        ASSERT_TRUE(o.track.has_value());
        EXPECT_EQ(o.track->startFrame, 7);
        EXPECT_EQ(o.track->box.width, 30.0f);
        EXPECT_EQ(o.track->cropScale, 2.5);
        EXPECT_EQ(parseArguments({"--video", "a.avi", "--track", "faces"}).track->cropScale, 3.0);
    } else {
        // Without video support even a valid combination is a usage error, so the user learns of
        // it before any file is opened.
        EXPECT_THROW(parseArguments({"--video", "a.avi", "--track", "faces"}), UsageError);
    }
}

// The preview draws on each frame the window that belongs to it, which a look-ahead returns calls later.
TEST(PreviewPairing, EachFrameGetsItsOwnResult) {
    for (const int32_t delay : {0, 2, 5}) {
        SCOPED_TRACE("delayNum " + std::to_string(delay));
        Stream stream;
        for (int k = 0; k < 30; ++k) {
            Event e;
            // Frame 12 has its centre at zero, a frame without subject in the middle. Indices
            // start at 100, so mixing up a frame's index with its position in the list would show.
            e.frame = lunavel::testing::makeFrame(100 + k, k == 12 ? 0.0f : 500.0f + 9.0f * static_cast<float>(k),
                                                  k == 12 ? 0.0f : 400.0f);
            stream.events.push_back(e);
        }
        RunConfig config;
        // A fixed choice of no tuning file keeps the buffer and thresholds the same wherever the
        // test runs.
        config.tuning = RunTuning::fromFile(lunavel::testing::kNoTuningFile);
        config.delay = delay;
        const RunResult run = runStream(stream, config);
        // Entry k is the number of the call that returned the result for frame k, or empty if no
        // call did.
        const auto byFrame = resultsByFrame(run);
        ASSERT_EQ(byFrame.size(), run.calls.size());
        std::size_t paired = 0;
        for (std::size_t k = 0; k < byFrame.size(); ++k) {
            if (byFrame[k]) {
                ++paired;
                EXPECT_EQ(run.calls[*byFrame[k]].output.frameIndex, run.calls[k].frameIndex) << "frame " << k;
                // With a look-ahead of 2, the result for frame k comes two calls later. The
                // subtraction is unsigned, so a call earlier than its frame would wrap to a huge
                // number and fail as well.
                EXPECT_EQ(*byFrame[k] - k, static_cast<std::size_t>(delay)) << "frame " << k;
            }
        }
        // The frame without subject breaks the history: the delay frames before it and at the end get none.
        EXPECT_EQ(paired, 29u - 2u * static_cast<std::size_t>(delay));
    }
}

TEST(VideoOptions, TheEisSizesDefaultToTheVideosUnlessGiven) {
    VideoInfo video;
    video.width = 768;
    video.height = 576;
    Options none;
    // With no sizes given, the tracking size, the EIS input and the EIS output are the video's.
    // Width and height are checked in turn, which would show them swapped.
    const Geometry g = videoGeometry(none, video);
    EXPECT_EQ(g.trackingWidth, 768);
    EXPECT_EQ(g.eisInputHeight, 576);
    EXPECT_EQ(g.eisOutputWidth, 768);
    if (videoBuiltIn()) {
        const Options given = parseArguments(
            {"--video", "v.avi", "--input", "a.csv", "--eis-input", "1920x1080", "--eis-output", "1536x1152"});
        const Geometry h = videoGeometry(given, video);
        EXPECT_EQ(h.eisInputWidth, 1920);
        EXPECT_EQ(h.eisOutputHeight, 1152);
        // The tracking size follows the EIS input once that is given, 1920 here, and not the
        // video's width of 768.
        EXPECT_EQ(h.trackingWidth, 1920);
    }
}

TEST_F(VideoTest, TheOffsetShiftsThePairingAndTheVideoMustCoverIt) {
    const std::string csv = folder_.path() + "short.csv";
    {
        std::ofstream out(csv);
        out << "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n";
        for (int k = 0; k < 30; ++k) {
            out << 100 + 2 * k << ",120,80,60\n";
        }
    }
    struct Case {
        int offset;
        int status;
    };
    // 40 video frames: 30 replayed frames fit from video frame 10 on, not from 11; before the start is black.
    for (const Case c : {Case{0, 0}, Case{10, 0}, Case{11, 1}, Case{-5, 0}}) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        TempFolder out;
        const ToolRun run = runReplayCaptured(
            {"--input", csv, "--video", video_, "--video-offset", std::to_string(c.offset), "--out", out.bare()});
        EXPECT_EQ(run.status, c.status) << run.err;
        // A failed run must leave no preview under its final name, not even one with the frames
        // that did fit.
        EXPECT_EQ(std::filesystem::exists(out.path() + "preview.mp4"), c.status == 0);
#ifdef LUNAVEL_REPLAY_WITH_OPENCV
        if (c.status == 0) {
            cv::VideoCapture preview(out.path() + "preview.mp4", cv::CAP_FFMPEG);
            cv::Mat frame;
            int frames = 0;
            while (preview.read(frame)) {
                ++frames;
            }
            // The preview is as long as the replay, 30 frames, whatever part of the video the
            // offset selects.
            EXPECT_EQ(frames, 30);
        }
#endif
    }
}

// The window's image twice the video's size, through the EIS output or through the tuning's "coordinate" 1: the
// window is drawn where it lies in the video, and the panels keep the video's height.
TEST_F(VideoTest, AWindowImageOfAnotherSizeScalesToTheVideo) {
    const std::string csv = folder_.path() + "still.csv";
    {
        std::ofstream out(csv);
        out << "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n";
        for (int k = 0; k < shape_.frames; ++k) {
            // The subject does not move, so the window's place can be worked out by hand and the
            // first preview frame is enough to check it.
            out << "320,240,200,150\n";
        }
    }
    const std::string coordinate = folder_.path() + "coordinate.xml";
    std::ofstream(coordinate) << "<Smooth><coordinate>1</coordinate></Smooth>\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int left, top, right;  // the window's top edge in video pixels
    };
    // The edges follow from centre and size. In the first case the window spans 220 to 420 from a
    // top of 165, halved to 110, 210 and about 83. In the second it spans 160 - 100 = 60 to 260,
    // with its top at 120 - 75 = 45.
    const std::vector<Case> cases = {
        // EIS output 640x480: centre (320, 240), 200x150, half that in the video.
        {"EIS output twice the video", {"--eis-input", "640x480"}, 110, 83, 210},
        // EIS output the video's 320x240 inside a 640x480 EIS input: centre (160, 120), 200x150, returned
        // doubled by "coordinate" 1 and drawn halved again.
        {"coordinate 1", {"--eis-input", "640x480", "--eis-output", "320x240", "--tuning", coordinate}, 60, 45, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder out;
        // The tracking size is set to 640x480 because the centres in the CSV are in those pixels,
        // twice the video's.
        std::vector<std::string> args = {"--input",         csv,       "--video", video_,
                                         "--tracking-size", "640x480", "--out",   out.bare()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runReplayCaptured(args);
        ASSERT_EQ(run.status, 0) << run.err;
#ifdef LUNAVEL_REPLAY_WITH_OPENCV
        cv::VideoCapture preview(out.path() + "preview.mp4", cv::CAP_FFMPEG);
        cv::Mat frame;
        ASSERT_TRUE(preview.read(frame));
        EXPECT_EQ(frame.rows, shape_.height);
        EXPECT_EQ(frame.cols, 2 * shape_.width);
        // OpenCV stores blue, green, red, so p[2] is the red part, and at() takes the row before
        // the column. The limits are wide because lossy compression shifts colours.
        auto orange = [&frame](int x, int y) {
            const cv::Vec3b p = frame.at<cv::Vec3b>(y, x);
            return p[2] > 180 && p[1] > 90 && p[1] < 210 && p[0] < 100;
        };
        int onEdge = 0;
        int elsewhere = 0;
        // The loop stops at the video's width, which keeps it in the left panel, where the whole
        // frame and the window's outline are drawn.
        for (int x = 0; x < shape_.width; ++x) {
            bool hit = false;
            // Two rows either way allow for the line's thickness and for a top that falls between
            // pixels, such as 82.5.
            for (int y = c.top - 2; y <= c.top + 2; ++y) {
                hit = hit || orange(x, y);
            }
            // Columns within 3 px of a corner count on neither side, because the outline's
            // vertical strokes and blurred ends fall there.
            if (x > c.left + 3 && x < c.right - 3) {
                onEdge += hit ? 1 : 0;
            } else if (x < c.left - 3 || x > c.right + 3) {
                elsewhere += hit ? 1 : 0;
            }
        }
        // Three quarters of the edge must be hit, 75 columns of the first window's 100, which
        // leaves room for compression noise. No hit is allowed outside, so a window drawn at twice
        // its size or in the wrong place fails.
        EXPECT_GT(onEdge, (c.right - c.left) * 3 / 4);
        EXPECT_EQ(elsewhere, 0);
#endif
    }
}

}  // namespace
}  // namespace lunavel::replay
