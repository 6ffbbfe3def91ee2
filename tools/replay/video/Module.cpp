// The entry point of lunavel-replay-video.so.
#include "video/Backend.h"

extern "C" __attribute__((visibility("default"))) const lunavel::replay::VideoBackend* lunavelReplayVideoBackend() {
    // The table has static storage, so the returned pointer stays valid while the module is loaded
    // and nobody frees it.
    static const lunavel::replay::VideoBackend backend{lunavel::replay::probeVideoFile, lunavel::replay::trackVideoFile,
                                                       lunavel::replay::writePreviewFile};
    return &backend;
}
