#include "livepictures.h"

#include <optional>
#include <utility>
#include <variant>

#include "log.h"
#include "readygo.h"

LivePictures::LivePictures(const std::string& folder, const PictureLimits& limits)
    : folder(folder),
      limits(limits),
      watch(folder),
      loader(limits),
      ahead([limits](const std::string& path) { return loadPicture(path, limits); }, 1) {
    loader.runOnlyWhenIdle();
    loader.decodeOneAtATime();
}

LivePictures::Upload::Upload(PictureLoader::Loaded loaded, Join join)
    : loaded(std::move(loaded)), join(std::move(join)), strips(image()) {}

void LivePictures::loadListing(TextureRegistry& registry) {
    registry.setLimits(limits);
    listing = std::make_unique<FolderListing>(folder, limits);
    listing->loadUntil(registry, std::chrono::steady_clock::now() + listingWait);
}

void LivePictures::follow(TextureRegistry& registry, bool late) {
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
    decodeAhead(registry);
    if (!late) {
        makeTextures(registry);
    }
}

void LivePictures::apply(const FolderEvent& event, TextureRegistry& registry) {
    const std::string path = folder + "/" + event.name;
    if (listing) {
        listing->superseded(path);
    }
    if (uploading && uploading->loaded.path == path) {
        uploading.reset();
        if (decodingAhead == path) {
            decodingAhead.clear();
        }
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

void LivePictures::decodeAhead(TextureRegistry& registry) {
    if (const std::optional<std::string> path = registry.pictureToDecode();
        path && *path != decodingAhead) {
        ahead.runOnlyWhenIdle();
        ahead.add(*path);
        decodingAhead = *path;
        passesAhead = 0;
    }
    // Half a life gone and the picture is still not decoded: the processor
    // is never idle, so the decode takes its share now, in time for the
    // change.
    if (!decodingAhead.empty() && ++passesAhead == readyGoLife / 2) {
        ahead.runAsUsual();
    }
}

void LivePictures::makeTextures(TextureRegistry& registry) {
    if (!uploading) {
        takeOneFinished(registry);
    } else if (uploading->strips.step(uploading->image())) {
        joinUploaded();
    }
}

void LivePictures::takeOneFinished(TextureRegistry& registry) {
    // The few pictures copied in go before the bulk of a long listing.
    const auto isImage = [](const PictureLoader::Loaded& loaded) {
        return std::holds_alternative<TextureImage>(loaded.picture);
    };
    if (std::optional<PictureLoader::Loaded> loaded = ahead.tryTakeNext()) {
        const bool getsTexture = isImage(*loaded) && registry.awaitsTexture(loaded->path);
        start(std::move(*loaded), getsTexture,
              [this, &registry](PictureLoader::Loaded& taken, std::shared_ptr<Texture> made) {
                  if (taken.path == decodingAhead) {
                      decodingAhead.clear();
                  }
                  registry.restore(taken.path, taken.picture, std::move(made));
              });
    } else if (std::optional<PictureLoader::Loaded> arrived = loader.tryTakeNext();
               arrived && inFlight.finished(arrived->path)) {
        const bool getsTexture =
            isImage(*arrived) &&
            registry.wouldHold(arrived->path, std::get<TextureImage>(arrived->picture));
        start(std::move(*arrived), getsTexture,
              [this, &registry](PictureLoader::Loaded& taken, std::shared_ptr<Texture> made) {
                  registry.add(taken.path, taken.picture, limits.largestSide, std::move(made));
              });
    } else if (std::optional<PictureLoader::Loaded> listed =
                   listing && !listing->done() ? listing->takeFinished() : std::nullopt) {
        const bool getsTexture =
            listing->wanted(*listed) && isImage(*listed) &&
            registry.wouldHold(listed->path, std::get<TextureImage>(listed->picture));
        start(std::move(*listed), getsTexture,
              [this, &registry](PictureLoader::Loaded& taken, std::shared_ptr<Texture> made) {
                  listing->join(taken, registry, std::move(made));
              });
    }
}

void LivePictures::start(PictureLoader::Loaded loaded, bool getsTexture, Join join) {
    if (!getsTexture) {
        join(loaded, nullptr);
        return;
    }
    uploading.emplace(std::move(loaded), std::move(join));
    // A picture of one strip is whole at once.
    if (uploading->strips.whole(uploading->image())) {
        joinUploaded();
    }
}

void LivePictures::joinUploaded() {
    Upload done = std::move(*uploading);
    uploading.reset();
    done.join(done.loaded, done.strips.texture());
}
