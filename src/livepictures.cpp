#include "livepictures.h"

#include <optional>

#include "log.h"

LivePictures::LivePictures(const std::string& folder, const PictureLimits& limits)
    : folder(folder), largestSide(limits.largestSide), watch(folder), loader(limits) {
    if (!watch.watching()) {
        Log::warn(folder + ": changes not followed: " + watch.failure());
    }
}

void LivePictures::follow(TextureRegistry& registry) {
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
