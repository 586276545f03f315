#include "livepictures.h"

#include <optional>

#include "log.h"

LivePictures::LivePictures(const std::string& folder, const PictureLimits& limits)
    : folder(folder),
      limits(limits),
      watch(folder),
      loader(
          [limits](const std::string& path) {
              decodeOnlyWhenIdle();
              return loadPicture(path, limits);
          },
          pictureWorkerCount()),
      ahead([limits](const std::string& path) { return loadPicture(path, limits); }, 1) {}

void LivePictures::loadListing(TextureRegistry& registry) {
    registry.setLimits(limits);
    listing = std::make_unique<FolderListing>(folder, limits);
    listing->loadUntil(registry, std::chrono::steady_clock::now() + listingWait);
}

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
    if (listing && !listing->done()) {
        listing->takeFinished(registry);
    }
    decodeAhead(registry);
}

void LivePictures::apply(const FolderEvent& event, TextureRegistry& registry) {
    const std::string path = folder + "/" + event.name;
    if (listing) {
        listing->superseded(path);
    }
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
        registry.add(loaded->path, loaded->picture, limits.largestSide);
    }
}

void LivePictures::decodeAhead(TextureRegistry& registry) {
    if (const std::optional<std::string> path = registry.pictureToDecode();
        path && *path != decodingAhead) {
        ahead.add(*path);
        decodingAhead = *path;
    }
    if (const std::optional<PictureLoader::Loaded> loaded = ahead.tryTakeNext()) {
        if (loaded->path == decodingAhead) {
            decodingAhead.clear();
        }
        registry.restore(loaded->path, loaded->picture);
    }
}
