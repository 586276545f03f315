// livepictures: fills the texture registry from the picture folder and keeps
// it in step with the folder while the program runs, a little every pass,
// never waiting.
//
// loadListing(), at start-up: loads what the folder holds (folderlisting.h)
// until every entry is in, or for at most listingWait once at least one
// picture is in; the rest goes on loading beside the animation, one picture
// a pass, each joining the choice as it is ready.
//
// follow(), once a pass:
// - reads the folder's changes (folderwatch.h);
// - hands every picture that arrived (new, written again, moved in) to the
//   decoding workers, which run only when the processor has nothing else to
//   do, so that they never hold up the animation;
// - takes a picture whose file went out of the choice at once, logging
//   "<path>: removed" when it was in it (the last one stays in the choice
//   until another arrives, see TextureRegistry::remove);
// - hands the picture the registry chose ahead, when it has no texture, to
//   a worker of its own, so that a picture change never waits on decoding
//   (the worker yields to the animation for the first half of a life);
// - makes at most one texture at a time, a strip of it a pass
//   (TextureStrips), none in a pass that is already late, so that no pass
//   pays for a whole upload. The pictures finished come first from the
//   worker decoding ahead (TextureRegistry::restore), then from the folder's
//   changes, the oldest first, then from the start-up listing while it is
//   not all in, logged as at start-up: "<path>: loading texture", then the
//   reduced line or the skipped warning, when it joins the choice. A picture
//   whose file went or was written again while it decoded or went up is
//   dropped unlogged.
//
// Warnings, one each: "<folder>: changes not followed: <reason>" when the
// folder cannot be watched (on the first pass); "<folder>: no longer followed:
// the folder was removed or renamed" when it goes, after which the pictures
// loaded stay and nothing more is followed; "<folder>: too many changes at
// once, some were missed" for each read that lost changes.
//
// Every call needs the GL context current on the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "folderlisting.h"
#include "folderwatch.h"
#include "loadsinflight.h"
#include "picture.h"
#include "pictureloader.h"
#include "texture.h"

// How long start-up waits for the rest of the folder once one picture is in.
inline constexpr std::chrono::milliseconds listingWait{300};

class LivePictures {
public:
    // Starts watching at once: made before the folder is first listed, it
    // misses nothing that arrives while the listing loads.
    LivePictures(const std::string& folder, const PictureLimits& limits);

    // Fatal "<folder>: no picture could be loaded" when the whole listing
    // gave none.
    void loadListing(TextureRegistry& registry);
    // late: the frame loop is behind its schedule in this pass.
    void follow(TextureRegistry& registry, bool late);

private:
    // What becomes of a picture once its texture, if it gets one, is made.
    using Join = std::function<void(PictureLoader::Loaded&, std::shared_ptr<Texture>)>;
    struct Upload {
        Upload(PictureLoader::Loaded loaded, Join join);
        const TextureImage& image() const { return std::get<TextureImage>(loaded.picture); }

        PictureLoader::Loaded loaded;
        Join join;
        TextureStrips strips;
    };

    void apply(const FolderEvent& event, TextureRegistry& registry);
    void decodeAhead(TextureRegistry& registry);
    void makeTextures(TextureRegistry& registry);
    void takeOneFinished(TextureRegistry& registry);
    // The picture joins at once when it gets no texture, else once its
    // strips are all up.
    void start(PictureLoader::Loaded loaded, bool getsTexture, Join join);
    void joinUploaded();

    std::string folder;
    PictureLimits limits;
    FolderWatch watch;
    std::unique_ptr<FolderListing> listing;
    PictureLoader loader;
    // One worker of its own for the picture chosen ahead, which has one life
    // to be decoded in: it runs only when the processor is otherwise idle
    // for the first half of that life, then as other threads do, however
    // busy the machine.
    PictureLoader ahead;
    std::string decodingAhead;
    int32_t passesAhead = 0;
    std::optional<Upload> uploading;
    LoadsInFlight inFlight;
    bool failureTold = false;
};
