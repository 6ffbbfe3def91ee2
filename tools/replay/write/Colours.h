// The colours of what the tool draws: the preview video's (also the live tuner's over the video in report.html)
// and the plot's (also the live tuner's plot).
#ifndef LUNAVEL_REPLAY_COLOURS_H
#define LUNAVEL_REPLAY_COLOURS_H

namespace lunavel::replay {

struct Rgb {
    int r;
    int g;
    int b;
};

// The preview: the tracker's box and centre, the returned window, and a window held with its subject outside
// the central half.
inline constexpr Rgb kTrackerColour{30, 130, 230};
inline constexpr Rgb kWindowColour{255, 150, 0};
inline constexpr Rgb kHeldAwayColour{230, 40, 40};

// The plot, as SVG colours.
inline constexpr const char* kTrackedColour = "#4c78a8";
inline constexpr const char* kSmoothedColour = "#e4572e";
inline constexpr const char* kHeldColour = "#d7e7f5";
inline constexpr const char* kAwayColour = "#f6c1b8";

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_COLOURS_H
