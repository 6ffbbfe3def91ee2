#include "filters/HoldRadius.h"

#include <cmath>

namespace lunavel {

RadiusOffset radiusOffset(Point2f held, Point2f centre, float radius) {
    const float dx = centre.x - held.x;
    const float dy = centre.y - held.y;
    // Scaled by the radius first, so that the squares stay in range for any distance a frame can carry.
    const float ux = dx / radius;
    const float uy = dy / radius;
    const float squares = ux * ux + uy * uy;
    return RadiusOffset{dx, dy, std::sqrt(squares)};
}

Point2f holdWithinRadius(Point2f held, Point2f centre, float radius) {
    const RadiusOffset offset = radiusOffset(held, centre, radius);
    if (offset.radii > 1.0f) {
        return Point2f{centre.x - offset.dx / offset.radii, centre.y - offset.dy / offset.radii};
    }
    return held;
}

}  // namespace lunavel
