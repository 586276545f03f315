#include "livepictures.h"

#include <pthread.h>
#include <sched.h>

#include <optional>

#include "log.h"

namespace {

// Decoding while the animation runs must not take the processor from it
// (nor from the GL driver's threads): the workers run only when nothing
// else wants to. Where that cannot be had, they run as they are.
PictureResult loadWhenIdle(const std::string& path, const PictureLimits& limits) {
    thread_local bool idle = false;
    if (!idle) {
        const sched_param priority{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &priority);
        idle = true;
    }
    return loadPicture(path, limits);
}

}  // namespace

LivePictures::LivePictures(const std::string& folder, const PictureLimits& limits)
    : folder(folder),
      largestSide(limits.largestSide),
      watch(folder),
      loader([limits](const std::string& path) { return loadWhenIdle(path, limits); },
             pictureWorkerCount()) {}

void LivePictures::follow(TextureRegistry& registry) {
    // Said on the first pass, not at the watch's start: a start-up that
    // fails for want of pictures logs what it always has.
    if (!failureTold && !watch.failure().empty()) {
        Log::warn(folder + ": changes not followed: " + watch.failure());
        failureTold = true;
    }
    for (const FolderEvent& event : watch.poll()) {
        apply(event, registry);
    }
    if (watch.overflowed()) {
        Log::warn(folder + ": too many changes at once, some were missed");
    }
    makeOneTexture(registry);
}

void LivePictures::apply(const FolderEvent& event, TextureRegistry& registry) {
    const std::string path = folder + "/" + event.name;
    switch (event.kind) {
        case FolderEvent::Kind::arrived:
            loader.add(path);
            inFlight.started(path);
            break;
        case FolderEvent::Kind::went:
            inFlight.fileWent(path);
            if (registry.remove(path)) {
                Log::info(path + ": removed");
            }
            break;
        case FolderEvent::Kind::folderGone:
            Log::warn(folder + ": no longer followed: the folder was removed or renamed");
            break;
    }
}

void LivePictures::makeOneTexture(TextureRegistry& registry) {
    const std::optional<PictureLoader::Loaded> loaded = loader.tryTakeNext();
    if (loaded && inFlight.finished(loaded->path)) {
        registry.add(loaded->path, loaded->picture, largestSide);
    }
}
