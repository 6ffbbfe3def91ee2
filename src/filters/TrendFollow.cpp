#include "filters/TrendFollow.h"

#include <cmath>

#include "filters/HoldRadius.h"

namespace lunavel {

namespace {

constexpr float kTrailDecay = 0.95f;
constexpr double kClipFactor = 1.5;
constexpr float kJumpShare = 0.4f;

bool isFinite(float v) { return !(v - v != 0.0f); }

}  // namespace

bool TrendFollow::followModeIsOn(float followExit, float holdRadius) {
    return followExit > 0.0f && followExit <= 1000.0f && holdRadiusIsOn(holdRadius);
}

TrendFollow::TrendFollow(const std::vector<double>& kernel, int32_t firstOffset, float smoothing, float followExit,
                         float holdRadius, float staticThres)
    : smoothing_(smoothing),
      trendScale_(smoothing / (1.0f - smoothing)),
      jumpLimit_(kJumpShare * staticThres),
      holdRadius_(holdRadius),
      followMode_(followModeIsOn(followExit, holdRadius)),
      exitSquared_(followMode_ ? followExit * followExit : 0.0f) {
    const std::size_t n = kernel.size();
    // t_j, the offset of item j.
    const auto offset = [firstOffset](std::size_t j) {
        return static_cast<double>(static_cast<int64_t>(firstOffset) + static_cast<int64_t>(j));
    };
    double mean = 0.0;
    double offsetSum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double term = offset(j) * kernel[j];
        mean = mean + term;
        offsetSum = offsetSum + offset(j);
    }
    double variance = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double d = offset(j) - mean;
        const double term = (d * d) * kernel[j];
        variance = variance + term;
    }
    double spread = 0.0;
    if (n > 1) {
        const double plainMean = offsetSum / static_cast<double>(n);
        double squares = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const double d = offset(j) - plainMean;
            const double term = d * d;
            squares = squares + term;
        }
        spread = std::sqrt(squares / static_cast<double>(n - 1));
    }
    slopeWeights_.reserve(n);
    weights_.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
        slopeWeights_.push_back(variance > 0.0 ? static_cast<float>((kernel[j] * (offset(j) - mean)) / variance)
                                               : 0.0f);
        weights_.push_back(static_cast<float>(kernel[j]));
    }
    lead_ = static_cast<float>(-mean);
    ageVariance_ = static_cast<float>(variance);
    clipScale_ = spread > 0.0 ? static_cast<float>((kClipFactor * std::fabs(mean)) / spread) : 0.0f;
    if (holdRadiusIsOn(holdRadius)) {
        clipFloor_ = holdRadius * 0.5f;
        trailFloor_ = holdRadius * 0.25f;
    } else {
        clipFloor_ = 0.0f;
        trailFloor_ = 0.0f;
    }
}

namespace {

// One axis of the double exponential smoothing: the two smoothed levels rebuilt from LEVEL and TREND, moved
// towards CENTRE, and turned back into a level and a trend.
void smoothAxis(float& level, float& trend, float centre, float a, float trendScale) {
    const float i = trend / trendScale;
    float a1 = level - i;
    float a2 = a1 - i;
    a1 = a1 + a * (centre - a1);
    a2 = a2 + a * (a1 - a2);
    level = (a1 + a1) - a2;
    trend = (a1 - a2) * trendScale;
}

}  // namespace

Point2f TrendFollow::project(const FrameQueue& buffer, Point2f centre, Point2f squares) {
    const std::size_t n = buffer.size();
    // Neither depends on the pass over the items, so they are worked out while it runs; a jump drops them.
    float levelX = level_.x;
    float levelY = level_.y;
    float trendX = trend_.x;
    float trendY = trend_.y;
    if (set_) {
        smoothAxis(levelX, trendX, centre.x, smoothing_, trendScale_);
        smoothAxis(levelY, trendY, centre.y, smoothing_, trendScale_);
    }
    const float deviation = std::sqrt((squares.x + squares.y) / static_cast<float>(n - 1));

    // The weighted slope and the weighted squares about the centre, in one pass.
    const float* const slopeWeights = slopeWeights_.data();
    const float* const weights = weights_.data();
    float sx = 0.0f;
    float sy = 0.0f;
    float wx = 0.0f;
    float wy = 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
        const Point2f& c = buffer[j].centerPoint;
        const float dx = c.x - centre.x;
        const float dy = c.y - centre.y;
        sx = sx + slopeWeights[j] * dx;
        sy = sy + slopeWeights[j] * dy;
        wx = wx + weights[j] * (dx * dx);
        wy = wy + weights[j] * (dy * dy);
    }
    // What the straight line leaves unexplained.
    rho_ = (wx - (sx * sx) * ageVariance_) + (wy - (sy * sy) * ageVariance_);
    const float r = rho_ > 0.0f ? std::sqrt(rho_) : 0.0f;
    if (r >= jumpLimit_) {
        // A cut or a re-detection: no trend to carry across it.
        level_ = centre;
        trend_ = Point2f{0.0f, 0.0f};
        set_ = true;
        return centre;
    }

    if (set_ && isFinite(levelX) && isFinite(levelY) && isFinite(trendX) && isFinite(trendY)) {
        level_ = Point2f{levelX, levelY};
        trend_ = Point2f{trendX, trendY};
    } else {
        // Not set yet, or gone non-finite: start again from this window's centre and slope.
        level_ = centre;
        trend_ = Point2f{sx, sy};
        set_ = true;
    }

    Point2f target{level_.x + trend_.x * lead_, level_.y + trend_.y * lead_};

    // Never farther ahead of the centre than the floor and a share of the window's own spread.
    const float limit = clipFloor_ + clipScale_ * deviation;
    const float dx = target.x - centre.x;
    const float dy = target.y - centre.y;
    const float ahead = std::sqrt(dx * dx + dy * dy);
    if (ahead > limit) {
        const float f = limit / ahead;
        target = Point2f{centre.x + dx * f, centre.y + dy * f};
        trend_ = Point2f{trend_.x * f, trend_.y * f};
        level_ = Point2f{centre.x + (level_.x - centre.x) * f, centre.y + (level_.y - centre.y) * f};
    }
    return target;
}

bool TrendFollow::leavesHold(Point2f centre, Point2f last) const {
    return radiusOffset(last, centre, holdRadius_).radii > 1.0f;
}

Point2f TrendFollow::startFollowing(Point2f target, Point2f last) {
    following_ = true;
    trail_ = holdRadius_;
    return holdWithinRadius(last, target, holdRadius_);
}

Point2f TrendFollow::follow(Point2f target, Point2f last) {
    trail_ = trail_ * kTrailDecay;
    if (trail_ < trailFloor_) {
        trail_ = trailFloor_;
    }
    const Point2f output = holdWithinRadius(last, target, trail_);
    if (trend_.x * trend_.x + trend_.y * trend_.y < exitSquared_ * rho_) {
        following_ = false;
    }
    return output;
}

void TrendFollow::reset() {
    set_ = false;
    level_ = Point2f{0.0f, 0.0f};
    trend_ = Point2f{0.0f, 0.0f};
    rho_ = 0.0f;
    following_ = false;
    trail_ = 0.0f;
}

}  // namespace lunavel
