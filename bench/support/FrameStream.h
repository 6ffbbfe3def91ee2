// The frames every benchmark feeds: a subject that stands still, pans, stands
// still again and pans back, over and over.
#ifndef LUNAVEL_BENCH_FRAME_STREAM_H
#define LUNAVEL_BENCH_FRAME_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SmoothAlgo.h"

namespace lunavel::bench {

// One cycle of the stream; its last frame leads smoothly back into its first, so it can be
// played in a loop. Tracking input 1280x720, EIS input 1920x1080, EIS output 1728x972, a
// crop of 480x270 tracking pixels, a pixel or two of tracker jitter and EIS corner shake.
// Still stretches stay well below the static threshold; pans move 12 tracking pixels a frame.
const std::vector<SmoothInfo>& frameStream();

// Feeds frames [first, first + count) of the looped stream to one engine through the
// exported function.
void feedFrames(SmoothHandle& handle, std::size_t first, std::size_t count);

// Builds an engine for delayNum into the handle through the exported function and feeds it one
// whole cycle, so that its buffer is full and its gate has been through every state. False when
// no engine could be built.
bool warmUpEngine(SmoothHandle& handle, int32_t delayNum);

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_FRAME_STREAM_H
