#include "read/VideoTracking.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "read/Numbers.h"
#include "run/Progress.h"

#ifdef LUNAVEL_REPLAY_WITH_OPENCV
#include "read/BoxTracker.h"
#include "read/FaceTracker.h"
#include "read/VideoSource.h"
#endif

namespace lunavel::replay {

namespace {

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace

std::string videoNotBuiltInMessage() {
    return "video is not built in: this lunavel-replay was built without OpenCV (install libopencv-dev, "
           "libopencv-contrib-dev and opencv-data, then build again)";
}

std::optional<TrackRequest> parseTrackRequest(const std::string& text, std::string& error) {
    TrackRequest request;
    if (text == "faces") {
        request.kind = TrackRequest::Kind::Faces;
        request.cropScale = 3.0;
        return request;
    }
    const std::string wanted = "--track wants box=X,Y,W,H[@FRAME] or faces; got \"" + text + "\"";
    if (text.rfind("box=", 0) != 0) {
        error = wanted;
        return std::nullopt;
    }
    std::string rest = text.substr(4);
    const std::size_t at = rest.find('@');
    if (at != std::string::npos) {
        if (!readInt64(rest.substr(at + 1), request.startFrame) || request.startFrame < 0) {
            error = "--track: the start frame after @ must be a whole number, 0 or more; got \"" + text + "\"";
            return std::nullopt;
        }
        rest = rest.substr(0, at);
    }
    float values[4] = {};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? rest.find(',', from) : std::string::npos;
        if (i < 3 && comma == std::string::npos) {
            error = wanted;
            return std::nullopt;
        }
        const std::string part = rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!readFloat(part, values[i]) || !std::isfinite(values[i])) {
            error = wanted;
            return std::nullopt;
        }
        from = comma + 1;
    }
    request.box = Box{values[0], values[1], values[2], values[3]};
    if (request.box.width <= 0.0f || request.box.height <= 0.0f) {
        error = "--track: the box's width and height must be more than 0; got \"" + text + "\"";
        return std::nullopt;
    }
    return request;
}

std::string describe(const TrackRequest& request) {
    if (request.kind == TrackRequest::Kind::Faces) {
        return "faces (Haar cascade, the detection nearest the last face), crop " + number(request.cropScale) +
               " x the face";
    }
    return "box " + number(request.box.x) + "," + number(request.box.y) + "," + number(request.box.width) + "," +
           number(request.box.height) + " from frame " + std::to_string(request.startFrame) + " (CSRT tracker), crop " +
           number(request.cropScale) + " x the box";
}

#ifdef LUNAVEL_REPLAY_WITH_OPENCV

bool videoBuiltIn() { return true; }

VideoInfo probeVideo(const std::string& path) { return VideoSource(path).info(); }

namespace {

Event frameEvent(int64_t index, const VideoInfo& info, const Geometry& geometry, const std::optional<Box>& box,
                 double cropScale) {
    Event event;
    event.kind = EventKind::Frame;
    event.line = static_cast<int>(index + 1);
    SmoothInfo& frame = event.frame;
    frame = SmoothInfo{};
    frame.frameIndex = index;
    frame.recordStatus = 1;
    frame.eisInfo.eisInputWidth = geometry.eisInputWidth;
    frame.eisInfo.eisInputHeight = geometry.eisInputHeight;
    frame.eisInfo.eisOutputWidth = geometry.eisOutputWidth;
    frame.eisInfo.eisOutputHeight = geometry.eisOutputHeight;
    frame.trackingInfo.trackingInputWidth = info.width;
    frame.trackingInfo.trackingInputHeight = info.height;
    if (box) {
        frame.trackingInfo.centerPoint = Point2f{box->x + 0.5f * box->width, box->y + 0.5f * box->height};
        frame.trackingInfo.cropWindowWidth = static_cast<int32_t>(std::lround(cropScale * box->width));
        frame.trackingInfo.cropWindowHeight = static_cast<int32_t>(std::lround(cropScale * box->height));
    }
    return event;
}

}  // namespace

TrackedVideo trackVideo(const std::string& path, const TrackRequest& request, const Geometry& geometry, bool progress) {
    VideoSource source(path);
    TrackedVideo tracked;
    tracked.info = source.info();
    tracked.stream.name = path;
    tracked.stream.format = "video";
    const VideoInfo& info = tracked.info;
    if (request.kind == TrackRequest::Kind::Box) {
        const Box& b = request.box;
        if (b.x < 0.0f || b.y < 0.0f || b.x + b.width > static_cast<float>(info.width) ||
            b.y + b.height > static_cast<float>(info.height)) {
            throw VideoError(path + ": the box " + number(b.x) + "," + number(b.y) + "," + number(b.width) + "," +
                             number(b.height) + " does not lie inside the video's " + std::to_string(info.width) + "x" +
                             std::to_string(info.height) + " frame");
        }
    }
    std::unique_ptr<FaceTracker> faces;
    if (request.kind == TrackRequest::Kind::Faces) {
        faces = std::make_unique<FaceTracker>(FaceTracker::defaultCascade());
    }
    std::unique_ptr<BoxTracker> boxTracker;
    Progress bar("tracking " + path, info.frameCount, progress);
    cv::Mat frame;
    int64_t index = 0;
    while (source.read(frame)) {
        std::optional<Box> box;
        if (faces) {
            box = faces->next(frame);
        } else if (index == request.startFrame) {
            boxTracker = std::make_unique<BoxTracker>(frame, request.box);
            box = request.box;
        } else if (boxTracker) {
            box = boxTracker->next(frame);
        }
        tracked.stream.events.push_back(frameEvent(index, info, geometry, box, request.cropScale));
        tracked.boxes.push_back(box);
        ++index;
        bar.update(index);
    }
    bar.finish();
    if (request.kind == TrackRequest::Kind::Box && request.startFrame >= index) {
        throw VideoError(path + ": the tracking starts at frame " + std::to_string(request.startFrame) +
                         ", but the video has " + std::to_string(index) + " frames (0 to " + std::to_string(index - 1) +
                         ")");
    }
    return tracked;
}

#else

bool videoBuiltIn() { return false; }

VideoInfo probeVideo(const std::string&) { throw VideoError(videoNotBuiltInMessage()); }

TrackedVideo trackVideo(const std::string&, const TrackRequest&, const Geometry&, bool) {
    throw VideoError(videoNotBuiltInMessage());
}

#endif

}  // namespace lunavel::replay
