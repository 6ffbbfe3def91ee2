// Gaussian-weighted smoothing of the buffered centres, with the static gate and
// the transition ramp.
#ifndef LUNAVEL_GAUSSIAN_FILTER_H
#define LUNAVEL_GAUSSIAN_FILTER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/Filter.h"
#include "filters/TransitionRamp.h"
#include "filters/TrendFollow.h"

namespace lunavel {

class GaussianFilter : public Filter {
public:
    // startIdx..endIdx: the kernel offsets, inclusive, relative to the output item
    // (0 is the output item, negative offsets older frames). Logs its sigma and weights.
    // holdRadius > 0 lets a held window trail the smoothed centre at that distance (px). A trendSmoothing in
    // (0, 1) carries the smoothed centre forward along the window's trend, and a followExit in (0, 1000] with
    // the hold radius on lets a window released from a hold follow closely (TrendFollow.h).
    GaussianFilter(int32_t startIdx, int32_t endIdx, int32_t sigma, float staticThres, float holdRadius = 0.0f,
                   float trendSmoothing = 0.0f, float followExit = 0.0f);
    ~GaussianFilter() override = default;

    // (0, 0) without any state change unless buffer.size() equals windowLen().
    Point2f apply(const FrameQueue& buffer) override;
    int32_t reset() override;

    uint32_t windowLen() const { return windowLen_; }
    double sigma() const { return sigma_; }
    const std::vector<double>& kernel() const { return kernel_; }
    Point2f lastOutput() const { return lastOutput_; }
    bool isStatic() const { return isStatic_; }
    float holdRadius() const { return holdRadius_; }
    const TransitionRamp& ramp() const { return *ramp_; }
    // Null while the trend rule is off.
    const TrendFollow* trendFollow() const { return trend_.get(); }

private:
    void getGaussianFilterOneD(int32_t startIdx, int32_t endIdx);
    // Where a missing lastOutput is taken from: the item just before the output item.
    std::size_t seedPosition(std::size_t itemCount) const;

    uint32_t windowLen_;
    double sigma_;
    std::vector<double> kernel_;
    Point2f staticThres_;
    Point2f lastOutput_;
    std::unique_ptr<TransitionRamp> ramp_;
    bool isStatic_;
    int64_t seedOffsetPosition_;
    float holdRadius_;
    std::unique_ptr<TrendFollow> trend_;
};

}  // namespace lunavel

#endif  // LUNAVEL_GAUSSIAN_FILTER_H
