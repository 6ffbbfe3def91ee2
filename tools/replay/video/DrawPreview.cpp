// The preview drawn and encoded: the OpenCV side of write/Preview.h.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <system_error>

#include "run/Progress.h"
#include "run/Summary.h"
#include "video/Backend.h"
#include "video/VideoEncoder.h"
#include "video/VideoSource.h"

namespace lunavel::replay {

namespace {

// BGR.
const cv::Scalar kTrackerBlue(230, 130, 30);
const cv::Scalar kWindowOrange(0, 150, 255);
const cv::Scalar kHeldAwayRed(40, 40, 230);
const cv::Scalar kText(245, 245, 245);
const cv::Scalar kShade(30, 30, 30);
constexpr int kMaxHeight = 720;

// The first two states come without a window to draw, the other three with one; windowOf chooses
// among them.
enum class WindowState { NoSubject, NoResult, Moving, Held, HeldAway };

const char* stateName(WindowState state) {
    switch (state) {
        case WindowState::NoSubject: return "no subject";
        case WindowState::NoResult: return "no result";
        case WindowState::Moving: return "following";
        case WindowState::Held: return "held";
        case WindowState::HeldAway: return "held, subject outside the central half";
    }
    return "";
}

// A window of one replayed frame, in the video's pixels.
struct FrameWindow {
    // While this is false, rect holds nothing to draw and state says why.
    bool present = false;
    cv::Rect2f rect;
    WindowState state = WindowState::NoResult;
};

// One run as the drawer sees it. byFrame gives, for each call, the index of the call whose result
// is shown on that frame, or nothing when there is none; run points into the request and is not
// owned.
struct RunView {
    const RunResult* run;
    std::vector<std::optional<std::size_t>> byFrame;
    bool inputScaled;  // the tuning's "coordinate" 1: windows come back times EIS input / output width
};

// Rounds to the nearest even number, at least 2, because video with halved chroma planes needs
// even sides: 853.3 becomes 854, and 0.4 becomes 2.
int even(double value) { return std::max(2, static_cast<int>(std::lround(value / 2.0)) * 2); }

// Dashes and gaps are equally long, ten times the thickness, and the last dash is cut at b. At
// thickness 2 a line of 100 pixels gets dashes at 0-20, 40-60 and 80-100. A line of length 0 never
// enters the loop, so the divisions by length stay valid.
void dashedLine(cv::Mat& image, cv::Point2f a, cv::Point2f b, const cv::Scalar& colour, int thickness) {
    const float length = static_cast<float>(cv::norm(b - a));
    const float dash = 10.0f * static_cast<float>(thickness);
    for (float t = 0.0f; t < length; t += 2.0f * dash) {
        const float end = std::min(length, t + dash);
        cv::line(image, a + (b - a) * (t / length), a + (b - a) * (end / length), colour, thickness, cv::LINE_AA);
    }
}

void drawWindow(cv::Mat& image, const cv::Rect2f& r, WindowState state, int thickness) {
    if (state == WindowState::Moving) {
        cv::rectangle(image, r, kWindowOrange, thickness, cv::LINE_AA);
        return;
    }
    // Held: dashed, orange, or red while the subject is outside the window's central half.
    const cv::Scalar colour = state == WindowState::HeldAway ? kHeldAwayRed : kWindowOrange;
    const cv::Point2f tl = r.tl();
    const cv::Point2f tr(r.x + r.width, r.y);
    const cv::Point2f br = r.br();
    const cv::Point2f bl(r.x, r.y + r.height);
    dashedLine(image, tl, tr, colour, thickness + 1);
    dashedLine(image, tr, br, colour, thickness + 1);
    dashedLine(image, br, bl, colour, thickness + 1);
    dashedLine(image, bl, tl, colour, thickness + 1);
}

// The origin is the left end of the text's baseline, not its top. The shaded box therefore reaches
// up by the text's height and down by the part below the baseline, with a margin of 4 pixels on
// each side, and is filled first so that the text lands on top.
void label(cv::Mat& image, const std::string& text, cv::Point origin, double size) {
    int baseline = 0;
    const int thickness = std::max(1, static_cast<int>(std::lround(size * 1.5)));
    const cv::Size extent = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, size, thickness, &baseline);
    cv::rectangle(image,
                  cv::Rect(origin.x - 4, origin.y - extent.height - 4, extent.width + 8, extent.height + baseline + 8),
                  kShade, cv::FILLED);
    cv::putText(image, text, origin, cv::FONT_HERSHEY_SIMPLEX, size, kText, thickness, cv::LINE_AA);
}

// Lays the picture out once in the constructor, then paints each frame into the same canvas: the
// whole video on the left, and one panel for each run showing what its window cuts out. It keeps a
// reference to the request and pointers into its stream and runs, so those must outlive it. The
// canvas that draw returns is overwritten by the next draw.
class PreviewDrawer {
public:
    PreviewDrawer(const PreviewRequest& request, const VideoInfo& info) : request_(request) {
        for (const Event& event : request.stream->events) {
            // Only frame events are kept, in stream order, so the position in frames_ is the call
            // number that also indexes the runs' calls.
            if (event.kind == EventKind::Frame) {
                frames_.push_back(&event.frame);
            }
        }
        for (const PreviewRun& r : request.runs) {
            // The first engine's tuning stands for the whole run; a run without engines counts as
            // unscaled.
            const int32_t coordType = r.run->engines.empty() ? 0 : r.run->engines.front().tuning.outputCoordType;
            views_.push_back(RunView{r.run, resultsByFrame(*r.run), coordType == 1});
        }
        // Tall videos are shrunk to the maximum height and smaller ones are never enlarged:
        // 1920x1080 gets scale 2/3 and a left picture of 1280x720.
        scale_ = info.height > kMaxHeight ? static_cast<double>(kMaxHeight) / info.height : 1.0;
        leftWidth_ = even(info.width * scale_);
        height_ = even(info.height * scale_);
        // The panels take their shape from the first frame's EIS output, or from the video when
        // there is no frame or its output size is not positive.
        const SmoothInfo* first = frames_.empty() ? nullptr : frames_.front();
        const double aspect =
            first != nullptr && first->eisInfo.eisOutputHeight > 0 && first->eisInfo.eisOutputWidth > 0
                ? static_cast<double>(first->eisInfo.eisOutputWidth) / first->eisInfo.eisOutputHeight
                : static_cast<double>(info.width) / info.height;
        // The clamp keeps an extreme shape from making a panel narrower than a quarter of the
        // height or wider than four times it. At height 720, a 9:16 shape gives 405, made even as
        // 406.
        panelWidth_ = even(height_ * std::clamp(aspect, 0.25, 4.0));
        canvas_.create(height_, leftWidth_ + panelWidth_ * static_cast<int>(views_.size()), CV_8UC3);
        // Lines and text grow with the picture: height 720 gives thickness 2 and text size 0.8,
        // while small pictures stop at 1 and 0.4.
        thickness_ = std::max(1, height_ / 300);
        textSize_ = std::max(0.4, height_ / 900.0);
    }

    cv::Size size() const { return canvas_.size(); }
    std::size_t frameCount() const { return frames_.size(); }

    // `video` is empty for a replayed frame before the video's start.
    const cv::Mat& draw(std::size_t call, const cv::Mat& video) {
        // Every pixel of the canvas is written below: the left from the video (or black), each panel by cutOut.
        cv::Mat left = canvas_(cv::Rect(0, 0, leftWidth_, height_));
        if (video.empty()) {
            left.setTo(cv::Scalar(0, 0, 0));
        } else if (video.size() == left.size()) {
            video.copyTo(left);
        } else {
            cv::resize(video, left, left.size(), 0, 0, cv::INTER_AREA);  // into the canvas: left keeps its size
        }
        // The first run's window is the one outlined on the left, so the request needs at least
        // one run.
        const FrameWindow main = windowOf(views_.front(), call, video);
        const CallRecord& record = views_.front().run->calls[call];
        // The boxes are optional in three ways: there may be no list, the list may be shorter than
        // the replay, or this frame may have no box.
        if (request_.boxes != nullptr && call < request_.boxes->size() && (*request_.boxes)[call] && !video.empty()) {
            const Box& b = *(*request_.boxes)[call];
            // Boxes are in video pixels, so one factor brings them to the left picture: with a
            // video 1920 wide drawn at 1280, x 300 lands at 200.
            const float s = static_cast<float>(leftWidth_) / static_cast<float>(video.cols);
            cv::rectangle(left, cv::Rect2f(b.x * s, b.y * s, b.width * s, b.height * s), kTrackerBlue, thickness_,
                          cv::LINE_AA);
        }
        if (record.accepted && !video.empty()) {
            const cv::Point2f centre = toLeft(views_.front(), call, record.tracked, video);
            cv::drawMarker(left, centre, kTrackerBlue, cv::MARKER_CROSS, 8 * thickness_ + 6, thickness_);
        }
        if (main.present) {
            const float s = static_cast<float>(leftWidth_) / static_cast<float>(video.cols);
            drawWindow(left, cv::Rect2f(main.rect.x * s, main.rect.y * s, main.rect.width * s, main.rect.height * s),
                       main.state, thickness_);
        }
        // The baseline moves down with the text size so that the label stays inside the picture:
        // size 0.8 puts it at 37.
        const int line = static_cast<int>(28 * textSize_ / 0.6);
        label(left, "frame " + std::to_string(frames_[call]->frameIndex) + "  " + stateName(main.state),
              cv::Point(8, line), textSize_);
        for (std::size_t v = 0; v < views_.size(); ++v) {
            cv::Mat panel = canvas_(cv::Rect(leftWidth_ + static_cast<int>(v) * panelWidth_, 0, panelWidth_, height_));
            // The first run's window is already known from the left picture.
            const FrameWindow w = v == 0 ? main : windowOf(views_[v], call, video);
            // The label has to come after this, since cutOut fills the whole panel.
            cutOut(panel, video, w);
            label(panel, request_.runs[v].label, cv::Point(8, line), textSize_);
        }
        return canvas_;
    }

private:
    // Goes in two steps, from the window's grid to video pixels and from there to the left
    // picture, which may be smaller than the video.
    cv::Point2f toLeft(const RunView& view, std::size_t call, Point2f p, const cv::Mat& video) const {
        const cv::Point2f k = gridToVideo(view, call, video);
        const float s = static_cast<float>(leftWidth_) / static_cast<float>(video.cols);
        return cv::Point2f(p.x * k.x * s, p.y * k.y * s);
    }

    // The returned window's grid is the EIS output image (times EIS input / output width when the tuning
    // says so); the video is that image at its own size.
    cv::Point2f gridToVideo(const RunView& view, std::size_t call, const cv::Mat& video) const {
        const EisInfo& eis = frames_[call]->eisInfo;
        // The floor of 1 keeps an output size of 0 from becoming a zero divisor below.
        float gridWidth = static_cast<float>(std::max(1, eis.eisOutputWidth));
        float gridHeight = static_cast<float>(std::max(1, eis.eisOutputHeight));
        // Both sides grow by the width ratio. With input width 2304 and output 1920x1080, the grid
        // is 2304x1296, so a video 1920 wide gets a factor of about 0.83.
        if (view.inputScaled && eis.eisOutputWidth > 0) {
            const float k = static_cast<float>(eis.eisInputWidth) / static_cast<float>(eis.eisOutputWidth);
            gridWidth *= k;
            gridHeight *= k;
        }
        return cv::Point2f(static_cast<float>(video.cols) / gridWidth, static_cast<float>(video.rows) / gridHeight);
    }

    // Finds the window to show for a call and its state. A call that was not accepted has no
    // subject; after that, a missing result or a missing video frame leaves the default state, no
    // result.
    FrameWindow windowOf(const RunView& view, std::size_t call, const cv::Mat& video) const {
        FrameWindow w;
        const CallRecord& record = view.run->calls[call];
        if (!record.accepted) {
            w.state = WindowState::NoSubject;
            return w;
        }
        if (!view.byFrame[call] || video.empty()) {
            return w;
        }
        // The result can belong to another call than the one drawn. The grid is taken from the
        // drawn frame, but held or moving is judged on the call that produced the result.
        const std::size_t at = *view.byFrame[call];
        const CallRecord& result = view.run->calls[at];
        const SmoothOutput& out = result.output;
        const cv::Point2f k = gridToVideo(view, call, video);
        w.present = true;
        // The output gives a centre and a size, the rectangle needs its top left corner: centre
        // 960 and width 640 give a left edge of 640 before scaling.
        w.rect =
            cv::Rect2f((out.cropCenter.x - 0.5f * static_cast<float>(out.cropWindowWidth)) * k.x,
                       (out.cropCenter.y - 0.5f * static_cast<float>(out.cropWindowHeight)) * k.y,
                       static_cast<float>(out.cropWindowWidth) * k.x, static_cast<float>(out.cropWindowHeight) * k.y);
        w.state = WindowState::Moving;
        // Held means unchanged against the last valid result before this one. The first valid
        // result has nothing to be compared with and counts as moving.
        const std::optional<std::size_t> previous = previousResult(view, at);
        if (previous) {
            if (isHeld(view.run->calls[*previous], result)) {
                w.state = subjectOutsideCentralHalf(result) ? WindowState::HeldAway : WindowState::Held;
            }
        }
        return w;
    }

    static std::optional<std::size_t> previousResult(const RunView& view, std::size_t at) {
        // The index is tested before it is lowered, so the unsigned count ends cleanly after 0:
        // from 3 it visits 2, 1 and 0, and from 0 nothing.
        for (std::size_t i = at; i-- > 0;) {
            if (view.run->calls[i].output.isResultValid) {
                return i;
            }
        }
        return std::nullopt;
    }

    // Fills a panel with the part of the video inside the window, scaled to fit and centred.
    // Without a window, the state's name is written on the grey panel instead.
    void cutOut(cv::Mat& panel, const cv::Mat& video, const FrameWindow& w) {
        panel.setTo(cv::Scalar(40, 40, 40));
        if (!w.present) {
            label(panel, stateName(w.state), cv::Point(8, panel.rows / 2), textSize_);
            return;
        }
        const cv::Rect whole(0, 0, video.cols, video.rows);
        const cv::Rect wanted(static_cast<int>(std::floor(w.rect.x)), static_cast<int>(std::floor(w.rect.y)),
                              std::max(1, static_cast<int>(std::lround(w.rect.width))),
                              std::max(1, static_cast<int>(std::lround(w.rect.height))));
        // The window may reach past the video's edges, and only the common part can be read. With
        // no common part the panel stays grey.
        const cv::Rect inside = wanted & whole;
        if (inside.empty()) {
            return;
        }
        // Letterboxed: the viewer's window keeps its shape, a tall one included.
        const double fit =
            std::min(static_cast<double>(panel.cols) / wanted.width, static_cast<double>(panel.rows) / wanted.height);
        const int outWidth = std::max(1, static_cast<int>(std::lround(wanted.width * fit)));
        const int outHeight = std::max(1, static_cast<int>(std::lround(wanted.height * fit)));
        cv::Mat target =
            panel(cv::Rect((panel.cols - outWidth) / 2, (panel.rows - outHeight) / 2, outWidth, outHeight));
        target.setTo(cv::Scalar(0, 0, 0));
        // The part of the window that lies outside the video stays black.
        const cv::Rect into(static_cast<int>(std::lround((inside.x - wanted.x) * fit)),
                            static_cast<int>(std::lround((inside.y - wanted.y) * fit)),
                            std::max(1, static_cast<int>(std::lround(inside.width * fit))),
                            std::max(1, static_cast<int>(std::lround(inside.height * fit))));
        // Offset and size are rounded apart and can together pass the edge by a pixel: an offset
        // of 0.5 and a size of 9.5 become 1 and 10 in a target of 10. OpenCV throws on a region
        // outside its image, so the excess is cut off.
        const cv::Rect clipped = into & cv::Rect(0, 0, target.cols, target.rows);
        if (clipped.empty()) {
            return;
        }
        // This is a view into the canvas. It already has the size asked of resize, which therefore
        // writes in place instead of allocating a new image.
        cv::Mat destination = target(clipped);
        cv::resize(video(inside), destination, clipped.size(), 0, 0, cv::INTER_AREA);
    }

    const PreviewRequest& request_;
    std::vector<const SmoothInfo*> frames_;
    std::vector<RunView> views_;
    double scale_ = 1.0;
    int leftWidth_ = 0;
    int height_ = 0;
    int panelWidth_ = 0;
    int thickness_ = 1;
    double textSize_ = 0.5;
    cv::Mat canvas_;
};

struct Encoding {
    const char* extension;
    const char* mimeType;
    const char* codec;
    int fourcc;  // for OpenCV's writer; 0: this tool's own H.264 encoder
};

// The process id keeps two programs writing to one folder apart. The file is in the target folder
// so that the final rename stays within one file system, and the extension stays last because
// FFmpeg picks the container by it.
std::string temporaryFor(const std::string& folder, const char* extension) {
    return (std::filesystem::path(folder) / (".preview.tmp-" + std::to_string(getpid()) + extension)).string();
}

// The drawn frames' way into a file: libx264 at a fast preset through FFmpeg's libraries when this build has
// them, else OpenCV's writer. Without finish(), the temporary file is removed.
class PreviewWriter {
public:
    PreviewWriter(const std::string& folder, cv::Size size, double fps) {
        // H.264 in MP4 first: every current browser plays it, and it encodes several times faster than VP8.
        const Encoding encodings[] = {
            {".mp4", "video/mp4", "H.264 in MP4", 0},
            {".mp4", "video/mp4", "H.264 in MP4", cv::VideoWriter::fourcc('a', 'v', 'c', '1')},
            {".webm", "video/webm", "VP8 in WebM", cv::VideoWriter::fourcc('V', 'P', '8', '0')},
        };
        // Tries the encodings in order and keeps the first that opens.
        for (const Encoding& e : encodings) {
            temporary_ = temporaryFor(folder, e.extension);
            if (e.fourcc == 0) {
                if (VideoEncoder::available()) {
                    try {
                        encoder_ = std::make_unique<VideoEncoder>(temporary_, size.width, size.height, fps);
                    } catch (const std::exception&) {
                        // OpenCV's writer next; it fails too when the folder cannot be written.
                    }
                }
            } else {
                // A failed open shows as an exception or as a writer that is not open; both lead
                // on to the next encoding.
                try {
                    writer_.open(temporary_, cv::CAP_FFMPEG, e.fourcc, fps, size);
                } catch (const cv::Exception&) {
                }
            }
            if (encoder_ != nullptr || writer_.isOpened()) {
                chosen_ = e;
                return;
            }
            // A failed attempt may have created its file already.
            std::remove(temporary_.c_str());
        }
        // An empty name is the mark that nothing opened, which chosen and the destructor rely on.
        temporary_.clear();
    }

    ~PreviewWriter() {
        if (!finished_ && !temporary_.empty()) {
            // Whichever writer is open must let go of the file before it is removed.
            encoder_.reset();
            writer_.release();
            std::remove(temporary_.c_str());
        }
    }

    PreviewWriter(const PreviewWriter&) = delete;
    PreviewWriter& operator=(const PreviewWriter&) = delete;

    // Null when no encoding opens.
    const Encoding* chosen() const { return temporary_.empty() ? nullptr : &chosen_; }
    const std::string& temporary() const { return temporary_; }

    // The own encoder throws EncoderError, for this frame or an earlier one.
    void write(const cv::Mat& frame) {
        if (encoder_ != nullptr) {
            // The stride goes with the pixels, since the rows of a Mat need not lie back to back.
            encoder_->write(frame.data, frame.step);
        } else {
            writer_.write(frame);
        }
    }

    // Closes the file and hands it over: from here on the destructor leaves it alone, and the
    // caller has to rename or remove it. If the encoder throws, the mark is not set and the
    // destructor still removes the file.
    void finish() {
        if (encoder_ != nullptr) {
            encoder_->finish();
            encoder_.reset();
        } else {
            writer_.release();
        }
        finished_ = true;
    }

private:
    std::unique_ptr<VideoEncoder> encoder_;
    cv::VideoWriter writer_;
    Encoding chosen_{};
    std::string temporary_;
    bool finished_ = false;
};

}  // namespace

// Draws each replayed frame, encodes it to a temporary file and renames that to its final name at
// the end, so a failure on the way leaves no half-written preview under that name.
PreviewFile writePreviewFile(const PreviewRequest& request) {
    VideoSource source(request.videoPath);
    const VideoInfo& info = source.info();
    PreviewDrawer drawer(request, info);
    PreviewFile file;
    // A video that reports no frame rate is played at 30.
    file.fps = info.fps > 0.0 ? info.fps : 30.0;
    file.width = drawer.size().width;
    file.height = drawer.size().height;

    PreviewWriter writer(request.folder, drawer.size(), file.fps);
    const Encoding* const chosen = writer.chosen();
    file.path = (std::filesystem::path(request.folder) / "preview").string() + (chosen ? chosen->extension : ".mp4");
    if (chosen == nullptr) {
        // The writer does not say why nothing opened, so the folder is checked here to choose
        // between the two causes.
        std::error_code ec;
        const bool folderOk =
            std::filesystem::is_directory(request.folder, ec) && access(request.folder.c_str(), W_OK) == 0;
        throw VideoError("cannot write " + file.path + ": " +
                         (folderOk ? std::string("OpenCV's FFmpeg backend has neither an H.264 nor a VP8 encoder")
                                   : std::string("the folder cannot be written")));
    }
    file.mimeType = chosen->mimeType;
    file.codec = chosen->codec;

    try {
        Progress bar("preview", "frames", static_cast<int64_t>(drawer.frameCount()), request.progress);
        cv::Mat frame;
        const cv::Mat none;
        int64_t position = 0;  // the next video frame to read
        for (std::size_t call = 0; call < drawer.frameCount(); ++call) {
            // The offset pairs replayed frames with video frames. With -5, calls 0 to 4 come
            // before the video and call 5 gets its frame 0; with 10, call 0 gets frame 10.
            const int64_t wanted = static_cast<int64_t>(call) + request.offset;
            if (wanted < 0) {
                writer.write(drawer.draw(call, none));
                continue;
            }
            // Frames are read strictly forward and the last one read is kept: an offset of 10
            // makes the first call read 11 frames and draw the last.
            while (position <= wanted) {
                if (!source.read(frame)) {
                    throw VideoError(
                        request.videoPath + ": the video ends after " + std::to_string(position) +
                        " frames, but the replay has " + std::to_string(drawer.frameCount()) +
                        " frames to pair with it" +
                        (request.offset != 0 ? " from video frame " + std::to_string(request.offset) : std::string()) +
                        " (replayed frame " + std::to_string(call) + " has no video frame)");
                }
                ++position;
            }
            writer.write(drawer.draw(call, frame));
            bar.update(static_cast<int64_t>(call) + 1);
        }
        bar.finish();
        writer.finish();
    } catch (const EncoderError& e) {
        throw VideoError("cannot write " + file.path + ": " + e.what());
    }
    std::error_code ec;
    // On an error file_size returns the largest value, not 0, so the error code needs its own
    // test.
    if (std::filesystem::file_size(writer.temporary(), ec) == 0 || ec) {
        std::remove(writer.temporary().c_str());
        throw VideoError("cannot write " + file.path + ": the encoder wrote nothing");
    }
    // The rename replaces an earlier preview in one step.
    if (std::rename(writer.temporary().c_str(), file.path.c_str()) != 0) {
        // The cause is saved first because remove may change errno.
        const std::string cause = std::strerror(errno);
        std::remove(writer.temporary().c_str());
        throw VideoError("cannot write " + file.path + ": " + cause);
    }
    file.frames = static_cast<int64_t>(drawer.frameCount());
    return file;
}

}  // namespace lunavel::replay
