#include "filters/HoldRadius.h"

#include <cmath>

namespace lunavel {

Point2f holdWithinRadius(Point2f held, Point2f centre, float radius) {
    const float dx = centre.x - held.x;
    const float dy = centre.y - held.y;
    // Scaled by the radius first, so that the squares stay in range for any distance a frame can carry.
    const float ux = dx / radius;
    const float uy = dy / radius;
    const float squares = ux * ux + uy * uy;
    const float e = std::sqrt(squares);
    if (e > 1.0f) {
        return Point2f{centre.x - dx / e, centre.y - dy / e};
    }
    return held;
}

}  // namespace lunavel
