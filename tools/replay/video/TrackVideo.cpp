// A subject tracked through a video: the OpenCV side of read/VideoTracking.h.
#include <cmath>
#include <cstdio>
#include <memory>

#include "read/Numbers.h"
#include "run/Progress.h"
#include "video/Backend.h"
#include "video/BoxTracker.h"
#include "video/FaceTracker.h"
#include "video/VideoSource.h"

namespace lunavel::replay {

// The temporary source decodes a frame in its constructor, so an undecodable file throws here. The
// info is copied out before the source closes.
VideoInfo probeVideoFile(const std::string& path) { return VideoSource(path).info(); }

namespace {

Event frameEvent(int64_t index, const VideoInfo& info, const Geometry& geometry, const std::optional<Box>& box,
                 double cropScale) {
    Event event;
    event.kind = EventKind::Frame;
    event.line = static_cast<int>(index + 1);
    SmoothInfo& frame = event.frame;
    frame = frameWithGeometry(index, geometry);
    frame.recordStatus = 1;
    // The tracker works on the video's own frames.
    frame.trackingInfo.trackingInputWidth = info.width;
    frame.trackingInfo.trackingInputHeight = info.height;
    // Without a box the centre and the crop window keep what frameWithGeometry gave them.
    if (box) {
        // A box at x 100 with width 50 has its centre at 125, and a cropScale of 2 makes the crop
        // window 100 wide.
        frame.trackingInfo.centerPoint = Point2f{box->x + 0.5f * box->width, box->y + 0.5f * box->height};
        frame.trackingInfo.cropWindowWidth = static_cast<int32_t>(std::lround(cropScale * box->width));
        frame.trackingInfo.cropWindowHeight = static_cast<int32_t>(std::lround(cropScale * box->height));
    }
    return event;
}

}  // namespace

TrackedVideo trackVideoFile(const std::string& path, const TrackRequest& request, const Geometry& geometry,
                            bool progress) {
    VideoSource source(path);
    TrackedVideo tracked;
    tracked.info = source.info();
    tracked.stream.name = path;
    tracked.stream.format = "video";
    const VideoInfo& info = tracked.info;
    if (request.kind == TrackRequest::Kind::Box) {
        // Touching the edge is allowed: x 1800 with width 120 ends at 1920 and passes in a 1920
        // wide video.
        const Box& b = request.box;
        if (b.x < 0.0f || b.y < 0.0f || b.x + b.width > static_cast<float>(info.width) ||
            b.y + b.height > static_cast<float>(info.height)) {
            throw VideoError(path + ": the box " + shortNumber(b.x) + "," + shortNumber(b.y) + "," +
                             shortNumber(b.width) + "," + shortNumber(b.height) + " does not lie inside the video's " +
                             std::to_string(info.width) + "x" + std::to_string(info.height) + " frame");
        }
    }
    std::unique_ptr<FaceTracker> faces;
    if (request.kind == TrackRequest::Kind::Faces) {
        faces = std::make_unique<FaceTracker>(FaceTracker::defaultCascade());
    }
    std::unique_ptr<BoxTracker> boxTracker;
    Progress bar("tracking " + path, "frames", info.frameCount, progress);
    cv::Mat frame;
    int64_t index = 0;
    while (source.read(frame)) {
        std::optional<Box> box;
        // With faces the start frame plays no part. With a box, boxTracker stays null until the
        // start frame, so earlier frames get no box.
        if (faces) {
            box = faces->next(frame);
        } else if (index == request.startFrame) {
            // The request's box is itself the result for the start frame; next() is first asked on
            // the frame after it.
            boxTracker = std::make_unique<BoxTracker>(frame, request.box);
            box = request.box;
        } else if (boxTracker) {
            box = boxTracker->next(frame);
        }
        // Both lists grow by one entry per decoded frame, box or not, so entry i of each belongs
        // to frame i.
        tracked.stream.events.push_back(frameEvent(index, info, geometry, box, request.cropScale));
        tracked.boxes.push_back(box);
        ++index;
        bar.update(index);
    }
    bar.finish();
    // This can only be checked after reading, when index is the number of frames decoded. In a
    // video of 300 frames the last valid start is 299.
    if (request.kind == TrackRequest::Kind::Box && request.startFrame >= index) {
        throw VideoError(path + ": the tracking starts at frame " + std::to_string(request.startFrame) +
                         ", but the video has " + std::to_string(index) + " frames (0 to " + std::to_string(index - 1) +
                         ")");
    }
    return tracked;
}

}  // namespace lunavel::replay
