#include "video/Loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "video/Backend.h"

namespace lunavel::replay {

namespace {

struct Loaded {
    const VideoBackend* backend = nullptr;
    std::string problem;
};

#ifdef LUNAVEL_REPLAY_VIDEO_MODULE
// Beside the running program first (the tool and its module as the build puts them), then where the installed
// program has it, from the program's own folder, then beside the shared object that holds this code when that is
// not the program (the Python package holds its own copy), then where the build put it (test programs run from
// other folders).
std::vector<std::string> candidates() {
    std::vector<std::string> paths;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string folder(self, static_cast<std::size_t>(n));
        folder.erase(folder.find_last_of('/') + 1);
        paths.push_back(folder + "lunavel-replay-video.so");
        paths.push_back(folder + LUNAVEL_REPLAY_VIDEO_MODULE_FROM_PROGRAM "/lunavel-replay-video.so");
    }
    static const char anchor = 0;
    Dl_info holder;
    if (dladdr(&anchor, &holder) != 0 && holder.dli_fname != nullptr) {
        std::string folder(holder.dli_fname);
        folder.erase(folder.find_last_of('/') + 1);
        paths.push_back(folder + "lunavel-replay-video.so");
    }
    paths.push_back(LUNAVEL_REPLAY_VIDEO_MODULE);
    return paths;
}
#endif

Loaded load() {
    Loaded loaded;
#ifndef LUNAVEL_REPLAY_VIDEO_MODULE
    loaded.problem =
        "this lunavel-replay was built without OpenCV (install libopencv-dev, libopencv-contrib-dev and "
        "opencv-data, then build again)";
#else
    for (const std::string& path : candidates()) {
        if (access(path.c_str(), F_OK) != 0) {
            continue;
        }
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = dlerror();
            loaded.problem = "its module does not load (" + std::string(error != nullptr ? error : path) + ")";
            return loaded;
        }
        using Entry = const VideoBackend* (*)();
        // The module stays loaded for the life of the process.
        const auto entry = reinterpret_cast<Entry>(dlsym(module, LUNAVEL_REPLAY_VIDEO_ENTRY));
        if (entry == nullptr) {
            loaded.problem = path + " is not lunavel-replay's video module (no " LUNAVEL_REPLAY_VIDEO_ENTRY ")";
            return loaded;
        }
        loaded.backend = entry();
        return loaded;
    }
    loaded.problem = "its module, lunavel-replay-video.so, is neither beside the program nor in " +
                     std::string(LUNAVEL_REPLAY_VIDEO_MODULE_FROM_PROGRAM) + " from it";
#endif
    return loaded;
}

// The module, loaded once on first use (thread-safe); its backend is null when this build has no video or the
// module does not load, and then its problem says why.
const Loaded& loadedOnce() {
    static const Loaded loaded = load();
    return loaded;
}

const VideoBackend* videoBackend() { return loadedOnce().backend; }

}  // namespace

bool videoBuiltIn() { return videoBackend() != nullptr; }

std::string videoNotBuiltInMessage() { return "video is not built in: " + loadedOnce().problem; }

VideoInfo probeVideo(const std::string& path) {
    if (const VideoBackend* backend = videoBackend()) {
        return backend->probe(path);
    }
    throw VideoError(videoNotBuiltInMessage());
}

TrackedVideo trackVideo(const std::string& path, const TrackRequest& request, const Geometry& geometry, bool progress) {
    if (const VideoBackend* backend = videoBackend()) {
        return backend->track(path, request, geometry, progress);
    }
    throw VideoError(videoNotBuiltInMessage());
}

PreviewFile writePreview(const PreviewRequest& request) {
    if (const VideoBackend* backend = videoBackend()) {
        return backend->preview(request);
    }
    throw VideoError(videoNotBuiltInMessage());
}

}  // namespace lunavel::replay
