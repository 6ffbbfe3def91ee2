// The dead zone around a held window: the held point moves only as far as it must to
// stay within a radius of the smoothed centre.
#ifndef LUNAVEL_HOLD_RADIUS_H
#define LUNAVEL_HOLD_RADIUS_H

#include "SmoothAlgo.h"

namespace lunavel {

// A radius that switches the dead zone on: greater than 0 (0, negative and NaN leave it off).
inline bool holdRadiusIsOn(float radius) { return radius > 0.0f; }

// CENTRE seen from HELD: the offset, and its length in units of RADIUS. Every step rounds to float.
struct RadiusOffset {
    float dx;
    float dy;
    float radii;
};
RadiusOffset radiusOffset(Point2f held, Point2f centre, float radius);

// HELD while CENTRE lies within RADIUS of it (a NaN distance included); beyond, the point
// on the line from CENTRE to HELD at distance RADIUS from CENTRE. Every step rounds to float.
Point2f holdWithinRadius(Point2f held, Point2f centre, float radius);

}  // namespace lunavel

#endif  // LUNAVEL_HOLD_RADIUS_H
