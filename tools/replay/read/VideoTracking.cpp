/*
 * Reads the value of the --track option into a TrackRequest and words a request for messages.
 * Parsing peels the text from the outside in: the faces keyword, the box= prefix, the optional @
 * part, then four comma-separated numbers, and the first step that fails sets the error and
 * returns nothing.
 */
#include "read/VideoTracking.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "read/Numbers.h"

namespace lunavel::replay {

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
        // An @ with nothing after it fails here as well, since readInt64 refuses an empty text.
        if (!readInt64(rest.substr(at + 1), request.startFrame) || request.startFrame < 0) {
            error = "--track: the start frame after @ must be a whole number, 0 or more; got \"" + text + "\"";
            return std::nullopt;
        }
        rest = rest.substr(0, at);
    }
    float values[4] = {};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers must end at a comma and the fourth takes all that is left, so in
        // "1,2,3,4,5" it would be "4,5", which readFloat refuses.
        const std::size_t comma = i < 3 ? rest.find(',', from) : std::string::npos;
        if (i < 3 && comma == std::string::npos) {
            error = wanted;
            return std::nullopt;
        }
        const std::string part = rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // readFloat accepts "nan" and "inf". A NaN width would also slip through the check for
        // more than 0 below, as comparisons with NaN are false.
        if (!readFloat(part, values[i]) || !std::isfinite(values[i])) {
            error = wanted;
            return std::nullopt;
        }
        // After the fourth number comma is npos and this wraps to 0, but the loop ends before it
        // is used.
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
        return "faces (Haar cascade, the detection nearest the last face), crop " + shortNumber(request.cropScale) +
               " x the face";
    }
    return "box " + shortNumber(request.box.x) + "," + shortNumber(request.box.y) + "," +
           shortNumber(request.box.width) + "," + shortNumber(request.box.height) + " from frame " +
           std::to_string(request.startFrame) + " (CSRT tracker), crop " + shortNumber(request.cropScale) +
           " x the box";
}

}  // namespace lunavel::replay
