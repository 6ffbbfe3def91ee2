/*
 * Smooths a full window of centres with a normalised Gaussian kernel, then decides how far the
 * output may move. Each apply call computes the weighted centre and the spread, optionally
 * projects the centre along a trend, and takes one of three paths: follow, ramp or static gate.
 * The result is stored as lastOutput_, from which the next call's hold, ramp or follow starts, so
 * calls must come in frame order. Clearing that history takes a reset.
 */
#include "filters/GaussianFilter.h"

#include <cmath>

#include "common/Compiler.h"
#include "diagnostics/PrintLog.h"
#include "filters/HoldRadius.h"

namespace lunavel {

// Offsets -10 to 5 give a window of 16 items with offset -1 at position 9. The last output starts
// at (-1, -1), which isUnsetPoint recognises as missing.
GaussianFilter::GaussianFilter(int32_t startIdx, int32_t endIdx, int32_t sigma, float staticThres, float holdRadius,
                               float trendSmoothing, float followExit)
    : windowLen_(static_cast<uint32_t>(static_cast<int64_t>(endIdx) - static_cast<int64_t>(startIdx) + 1)),
      sigma_(static_cast<double>(sigma)),
      staticThres_{staticThres, staticThres},
      lastOutput_{-1.0f, -1.0f},
      ramp_(std::make_unique<TransitionRamp>(1)),
      isStatic_(true),
      // Kernel offset -1 sits at position -startIdx - 1 from the oldest item.
      seedOffsetPosition_(-static_cast<int64_t>(startIdx) - 1),
      holdRadius_(holdRadius) {
    LUNAVEL_LOGI(logfmt::kGaussianSigma, sigma_);
    getGaussianFilterOneD(startIdx, endIdx);
    // Comes after the kernel is filled, since TrendFollow is constructed from it.
    if (TrendFollow::isOn(trendSmoothing)) {
        trend_ = std::make_unique<TrendFollow>(kernel_, startIdx, trendSmoothing, followExit, holdRadius, staticThres);
    }
}

void GaussianFilter::getGaussianFilterOneD(int32_t startIdx, int32_t endIdx) {
    kernel_.clear();
    // Must precede the reserve: for a reversed range such as 3 to 1 the unsigned windowLen_ wraps
    // to 4294967295.
    if (startIdx > endIdx) {
        return;
    }
    kernel_.reserve(windowLen_);
    if (sigma_ == 0.0) {
        // The Gaussian's limit: all weight on the offset nearest 0.
        const int32_t peak = startIdx > 0 ? startIdx : (endIdx < 0 ? endIdx : 0);
        for (int64_t i = startIdx; i <= endIdx; ++i) {
            kernel_.push_back(i == peak ? 1.0 : 0.0);
        }
    } else {
        const double inverseVariance = 1.0 / (sigma_ * sigma_);
        double total = 0.0;
        // The 64-bit counter can step past an endIdx at the int32 maximum, and its square does not
        // overflow.
        for (int64_t i = startIdx; i <= endIdx; ++i) {
            const double square = static_cast<double>(i * i);
            const double raw = std::exp((square * -0.5) * inverseVariance);
            kernel_.push_back(raw);
            total = raw + total;
        }
        // Makes the weights sum to 1 up to rounding, so a still subject keeps its position. Sigma
        // 1 over offsets -1 to 1 gives about 0.274, 0.452 and 0.274.
        const double scale = 1.0 / total;
        for (double& coefficient : kernel_) {
            coefficient = coefficient * scale;
        }
    }
    for (const double coefficient : kernel_) {
        LUNAVEL_LOGI(logfmt::kKernelWeight, coefficient);
    }
}

namespace {

// The weighted centre G and the squared deviations Q about the mean, per axis.
struct WindowSums {
    Point2f weighted;
    Point2f squares;
};

// Pairs kernel[j] with the j-th oldest item. The running sums are rounded to float at each step,
// so changing the order or the precision changes the results.
LUNAVEL_FMA_CLONES WindowSums windowSums(const FrameQueue& buffer, const double* kernel, std::size_t n) {
    WindowSums sums{{0.0f, 0.0f}, {0.0f, 0.0f}};
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
        const Point2f& c = buffer[j].centerPoint;
        sums.weighted.x =
            static_cast<float>(std::fma(static_cast<double>(c.x), kernel[j], static_cast<double>(sums.weighted.x)));
        sums.weighted.y =
            static_cast<float>(std::fma(static_cast<double>(c.y), kernel[j], static_cast<double>(sums.weighted.y)));
        sumX = c.x + sumX;
        sumY = c.y + sumY;
    }
    const float count = static_cast<float>(n);
    const float meanX = sumX / count;
    const float meanY = sumY / count;
    for (std::size_t j = 0; j < n; ++j) {
        const Point2f& c = buffer[j].centerPoint;
        const float dx = c.x - meanX;
        const float dy = c.y - meanY;
        sums.squares.x = std::fma(dx, dx, sums.squares.x);
        sums.squares.y = std::fma(dy, dy, sums.squares.y);
    }
    return sums;
}

}  // namespace

// The fallback is the second-newest item, which needs at least two items; apply returns earlier
// for fewer.
std::size_t GaussianFilter::seedPosition(std::size_t itemCount) const {
    if (seedOffsetPosition_ >= 0 && static_cast<uint64_t>(seedOffsetPosition_) < itemCount) {
        return static_cast<std::size_t>(seedOffsetPosition_);
    }
    return itemCount - 2;
}

Point2f GaussianFilter::apply(const FrameQueue& buffer) {
    const std::size_t n = buffer.size();
    if (n != windowLen_) {
        return Point2f{0.0f, 0.0f};
    }

    const WindowSums sums = windowSums(buffer, kernel_.data(), n);
    const Point2f& weighted = sums.weighted;
    if (n < 2) {
        // No second-newest item and no spread: the weighted centre, state untouched.
        return weighted;
    }

    // Only the first full window after construction or a reset normally gets here. Seeding from an
    // earlier smoothed point gives the hold and the ramp a real position to start from.
    if (isUnsetPoint(lastOutput_)) {
        lastOutput_ = buffer[seedPosition(n)].smoothedPoint;
    }

    // With the trend rule on, its projection stands in for the weighted centre on every output path.
    const Point2f target = trend_ ? trend_->project(buffer, weighted, sums.squares) : weighted;

    Point2f output;
    // Following takes precedence over the ramp, and the ramp over the gate. While either runs, the
    // spread is not tested and isStatic_ stays as it is.
    if (trend_ && trend_->isFollowing()) {
        output = trend_->follow(target, lastOutput_);
    } else if (ramp_->isActive()) {
        // The ramp is given the whole remaining gap on each call, so it tracks a target that moves
        // while it runs.
        const Point2f step = ramp_->advance(Point2f{target.x - lastOutput_.x, target.y - lastOutput_.y});
        output = Point2f{lastOutput_.x + step.x, lastOutput_.y + step.y};
    } else {
        const float intervals = static_cast<float>(n - 1);
        // This is the sample deviation: centres 1, 2 and 3 have squares of 2 over 2 intervals,
        // giving 1. One axis reaching its threshold is enough to count as moving.
        const float deviationX = std::sqrt(sums.squares.x / intervals);
        const float deviationY = std::sqrt(sums.squares.y / intervals);
        const bool moving = deviationX >= staticThres_.x || deviationY >= staticThres_.y;
        if (isStatic_) {
            // The frame that detects motion still returns the held point, unless a rule below
            // changes it; the ramp takes effect from the next call.
            output = lastOutput_;
            if (moving) {
                isStatic_ = false;
                ramp_->start();
            }
            if (trend_ && trend_->followModeOn()) {
                // The hold is left on the weighted centre itself, so that a projected tracker jitter cannot
                // release it.
                if (trend_->leavesHold(weighted, lastOutput_)) {
                    // Undoes the release made just above, since following replaces the ramp. When
                    // following ends, the gate resumes from a hold.
                    isStatic_ = true;
                    ramp_->stop();
                    output = trend_->startFollowing(target, lastOutput_);
                }
            } else if (holdRadiusIsOn(holdRadius_)) {
                // Holding (100, 100) with a target of (130, 140) and radius 25, the distance is 2
                // radii, so the output moves to (115, 120).
                output = holdWithinRadius(lastOutput_, target, holdRadius_);
            }
        } else {
            output = target;
            // The target is still returned on this frame. The ramp runs before the gate is
            // consulted again, so the hold settles where the ramp leaves lastOutput_.
            if (!moving) {
                isStatic_ = true;
                ramp_->start();
            }
        }
    }
    lastOutput_ = output;
    return output;
}

// The kernel and thresholds stay. The next full window seeds itself again from the buffer, so
// smoothed points left there still influence the first output.
int32_t GaussianFilter::reset() {
    lastOutput_ = Point2f{-1.0f, -1.0f};
    isStatic_ = true;
    ramp_->stop();
    if (trend_) {
        trend_->reset();
    }
    return 0;
}

}  // namespace lunavel
