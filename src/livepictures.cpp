/*
 * Keeps a TextureRegistry filled from a picture folder. The constructor starts the watch and two
 * loaders before anything is listed. loadListing runs once, loading the flat folder or walking the
 * tree, and switches to the fallback source when that gives no picture. follow then runs every
 * pass: it applies watch events, walks further, hands the registry's next choice to the ahead
 * worker and uploads at most one texture strip by strip. Finished pictures come from three queues
 * and pass through start, where a Join callback decides whether they are restored, added or joined
 * to the listing.
 */
#include "livepictures.h"

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <variant>

#include "log.h"
#include "myio.h"
#include "readygo.h"

namespace {

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The loader only decodes while the processor is idle and one picture at a time, so arrivals never
// compete with the animation.
LivePictures::LivePictures(const PictureSource& source, const PictureLimits& limits)
    : source(source),
      folder(source.folder),
      limits(limits),
      watch(std::make_unique<FolderWatch>(folder)),
      loader(limits),
      ahead([limits](const std::string& path) { return loadPicture(path, limits); }, 1) {
    loader.runOnlyWhenIdle();
    loader.decodeOneAtATime();
}

LivePictures::Upload::Upload(PictureLoader::Loaded loaded, Join join)
    : loaded(std::move(loaded)), join(std::move(join)), strips(image()) {}

void LivePictures::loadListing(TextureRegistry& registry) {
    registry.setLimits(limits);
    std::string why;
    // The fallback is tried once, only when the first load fails and a fallback is named; the
    // watch is remade so events refer to the new folder.
    if (!load(registry, why) && !source.fallback.empty()) {
        Log::warn(folder + ": " + why + "; showing the pictures of " + source.fallback +
                  " instead");
        source = fallbackSource(source);
        folder = source.folder;
        watch = std::make_unique<FolderWatch>(folder);
        load(registry, why);
    }
    if (registry.size() == 0) {
        // Log::error throws, so start-up ends here when neither source gave a picture.
        Log::error(folder + ": no picture could be loaded");
    }
}

bool LivePictures::load(TextureRegistry& registry, std::string& why) {
    const bool loaded = source.subfolders ? loadTree(registry, why) : loadFlat(registry, why);
    // A default reason for sources that failed without one.
    if (!loaded && why.empty()) {
        why = "no picture could be loaded";
    }
    return loaded;
}

bool LivePictures::loadFlat(TextureRegistry& registry, std::string& why) {
    // The listing is replaced on each call, so a fallback load starts fresh.
    listing = std::make_unique<FolderListing>(folder, limits);
    const bool loaded =
        listing->loadUntil(registry, std::chrono::steady_clock::now() + listingWait);
    why = listing->failure();
    return loaded;
}

bool LivePictures::loadTree(TextureRegistry& registry, std::string& why) {
    walk = std::make_unique<FolderWalk>(folder);
    const auto drawFrom = std::chrono::steady_clock::now() + treeWait;
    for (;;) {
        walkOn(registry);
        // After the walk ends or treeWait passes, each slice is followed by a try at decoding the
        // first choice; false comes back only once the walk has ended without one.
        const bool walked = walk->done() || std::chrono::steady_clock::now() >= drawFrom;
        if (walked && registry.size() > 0 && registry.decodeAheadNow()) {
            return true;
        }
        if (walk->done()) {
            why = walk->failure();
            return false;
        }
    }
}

void LivePictures::walkOn(TextureRegistry& registry) {
    if (!walk || walk->done()) {
        return;
    }
    // At most walkSlice entries per call keeps each pass's cost bounded.
    for (const std::string& path : walk->step(walkSlice)) {
        registry.list(path);
        ++filesListed;
    }
    for (const std::string& subfolder : walk->takeFoldersOpened()) {
        // The watch-limit warning is given once, and only while the watch still works.
        if (!watch->watchSubfolder(subfolder) && !watchLimitTold && watch->watching()) {
            Log::warn(folder + "/" + subfolder + ": changes not followed here nor in the " +
                      "subfolders read after it: " + watch->subfolderFailure());
            watchLimitTold = true;
        }
    }
    // walkOn returns early once the walk is done, so this line is logged only in the call that
    // finishes it.
    if (walk->done() && walk->failure().empty()) {
        Log::info(folder + ": " + intToString(static_cast<int32_t>(filesListed)) +
                  " files listed in " + intToString(static_cast<int32_t>(walk->foldersRead())) +
                  " folders");
    }
}

void LivePictures::follow(TextureRegistry& registry, bool late) {
    // Said on the first pass, not at the watch's start: a start-up that
    // fails for want of pictures logs what it always has.
    if (!failureTold && !watch->failure().empty()) {
        Log::warn(folder + ": changes not followed: " + watch->failure());
        failureTold = true;
    }
    for (const FolderEvent& event : watch->poll()) {
        apply(event, registry);
    }
    walkOn(registry);
    if (watch->overflowed()) {
        Log::warn(folder + ": too many changes at once, some were missed");
    }
    decodeAhead(registry);
    // Decoding ahead runs even in a late pass; only texture uploads are skipped.
    if (!late) {
        makeTextures(registry);
    }
}

void LivePictures::apply(const FolderEvent& event, TextureRegistry& registry) {
    const std::string path = folder + "/" + event.name;
    if (listing) {
        listing->superseded(path);
    }
    // An upload of a path that just changed is dropped; clearing decodingAhead lets decodeAhead
    // hand that path out again.
    if (uploading && uploading->loaded.path == path) {
        uploading.reset();
        if (decodingAhead == path) {
            decodingAhead.clear();
        }
    }
    // In a tree, events go to the walk and the registry; the loader and inFlight are not used.
    if (walk) {
        applyInTree(event, path, registry);
        return;
    }
    switch (event.kind) {
        case FolderEvent::Kind::arrived:
            loader.add(path);
            // Every arrival is counted, so only the latest load of a path is used when several
            // overlap.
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

void LivePictures::applyInTree(const FolderEvent& event, const std::string& path,
                               TextureRegistry& registry) {
    switch (event.kind) {
        case FolderEvent::Kind::arrived:
            // A file written again is decoded again when next chosen.
            registry.remove(path);
            walk->visit(path);
            break;
        case FolderEvent::Kind::went:
            // removeUnder covers a folder that went, with everything listed beneath it.
            if (registry.remove(path) || registry.removeUnder(path) > 0) {
                Log::info(path + ": removed");
            }
            break;
        case FolderEvent::Kind::folderGone:
            Log::warn(folder + ": no longer followed: the folder was removed or renamed");
            break;
    }
}

void LivePictures::decodeAhead(TextureRegistry& registry) {
    // A path is handed to the ahead worker only when it differs from the one it already has, and
    // the pass count restarts with it.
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
    // While an upload is under way nothing new is taken; step returns true once the last strip is
    // up.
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
    // Order of preference: the ahead worker, then arrivals, then the start-up listing; at most one
    // picture is taken per pass. An arrival that inFlight no longer wants is taken and dropped.
    if (std::optional<PictureLoader::Loaded> loaded = ahead.tryTakeNext()) {
        const bool getsTexture = isImage(*loaded) && registry.awaitsTexture(loaded->path);
        start(std::move(*loaded), getsTexture,
              [this, &registry](PictureLoader::Loaded& taken, std::shared_ptr<Texture> made) {
                  restoreAhead(taken, registry, std::move(made));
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

void LivePictures::restoreAhead(PictureLoader::Loaded& loaded, TextureRegistry& registry,
                                std::shared_ptr<Texture> made) {
    // Cleared so the next choice can be handed to the ahead worker.
    if (loaded.path == decodingAhead) {
        decodingAhead.clear();
    }
    registry.restore(loaded.path, loaded.picture, std::move(made));
    // A file of the tree replaced by a folder: its pictures join too.
    if (walk && std::holds_alternative<std::string>(loaded.picture) && isFolder(loaded.path)) {
        walk->visit(loaded.path);
    }
}

void LivePictures::start(PictureLoader::Loaded loaded, bool getsTexture, Join join) {
    if (!getsTexture) {
        // Without a texture, the picture joins at once with a null texture.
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
    // uploading is emptied before the callback runs, so the callback sees no upload pending.
    Upload done = std::move(*uploading);
    uploading.reset();
    done.join(done.loaded, done.strips.texture());
}
