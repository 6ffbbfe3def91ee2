/*
 * Writes a stream's frame events as CSV, one line per frame under the header that the reader's own
 * column list supplies. The values below are matched to that list by position, so a change to the
 * order or number of columns must be made in both places.
 */
#include "write/TrajectoryCsv.h"

#include "read/CsvReader.h"
#include "read/Numbers.h"

namespace lunavel::replay {

std::string trajectoryCsv(const Stream& stream) {
    std::string out;
    for (const std::string& name : csvColumnNames()) {
        // The text is still empty at the first name, which is why that one gets no comma.
        out += (out.empty() ? "" : ",") + name;
    }
    out += "\n";
    for (const Event& event : stream.events) {
        if (event.kind != EventKind::Frame) {
            continue;
        }
        const SmoothInfo& f = event.frame;
        const EisInfo& e = f.eisInfo;
        const TrackingInfo& t = f.trackingInfo;
        out += std::to_string(f.frameIndex) + "," + std::to_string(f.recordStatus) + "," +
               std::to_string(e.eisInputWidth) + "," + std::to_string(e.eisInputHeight) + "," +
               std::to_string(e.eisOutputWidth) + "," + std::to_string(e.eisOutputHeight);
        // Two fields per corner, x before y, in array order.
        for (const Point2f& corner : e.cornerPointsDiff) {
            out += "," + exactFloat(corner.x) + "," + exactFloat(corner.y);
        }
        out += "," + std::to_string(t.rotation) + "," + std::to_string(t.trackingInputWidth) + "," +
               std::to_string(t.trackingInputHeight) + "," + exactFloat(t.centerPoint.x) + "," +
               exactFloat(t.centerPoint.y) + "," + std::to_string(t.cropWindowWidth) + "," +
               std::to_string(t.cropWindowHeight) + "\n";
    }
    return out;
}

}  // namespace lunavel::replay
