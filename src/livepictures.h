// livepictures: fills the texture registry from the picture folder and keeps
// it in step with the folder while the program runs, a little every pass,
// never waiting.
//
// loadListing(), at start-up, for a folder read flat: loads what the folder
// holds (folderlisting.h) until every entry is in, or for at most
// listingWait once at least one picture is in; the rest goes on loading
// beside the animation, one picture a pass, each joining the choice as it
// is ready.
//
// For a folder read with its subfolders (picturefolder.h), nothing is
// decoded as it is listed: the tree is walked (folderwalk.h) for treeWait at
// start-up (or to its end), and the first picture drawn is decoded then,
// another drawn while one turns out to hold no picture (walking on while
// none is left); the walk goes on beside the animation, walkSlice entries a pass,
// each file joining the choice undecoded. A picture is decoded, and its
// lines logged, when it is chosen to come next. The walk's end is logged,
// "<folder>: <N> files listed in <M> folders".
//
// When the folder is missing, cannot be read or gives no picture at all,
// and the source has a fallback: the warning "<folder>: <why>; showing the
// pictures of <fallback> instead", and the fallback is loaded as above.
// Without one, or when the fallback gives none either, the fatal error
// "<folder>: no picture could be loaded".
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
// In a tree, every folder read is watched as the walk opens it: a file or
// folder that arrives is listed (walked), one that goes leaves the choice,
// with everything under it ("<path>: removed"). At the system's limit of
// watches the warning "<folder>/<subfolder>: changes not followed here nor
// in the subfolders read after it: <reason>", once. A picture that turns out
// to be a folder is walked.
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
#include "folderwalk.h"
#include "folderwatch.h"
#include "loadsinflight.h"
#include "picture.h"
#include "picturefolder.h"
#include "pictureloader.h"
#include "texture.h"

// How long start-up waits for the rest of the folder once one picture is in.
inline constexpr std::chrono::milliseconds listingWait{150};
// How long start-up walks a tree before drawing its first picture, for a
// first choice over most of a library, however large.
inline constexpr std::chrono::milliseconds treeWait{50};
// The entries a pass walks of a tree: a library of 100,000 files is listed
// in a few seconds, for a millisecond or two a pass.
inline constexpr size_t walkSlice = 1000;

class LivePictures {
public:
    // Starts watching at once: made before the folder is first listed, it
    // misses nothing that arrives while the listing loads.
    LivePictures(const PictureSource& source, const PictureLimits& limits);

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

    // Whether the source gave a picture, and if not, why.
    bool load(TextureRegistry& registry, std::string& why);
    bool loadFlat(TextureRegistry& registry, std::string& why);
    bool loadTree(TextureRegistry& registry, std::string& why);
    void walkOn(TextureRegistry& registry);
    void apply(const FolderEvent& event, TextureRegistry& registry);
    void applyInTree(const FolderEvent& event, const std::string& path, TextureRegistry& registry);
    // The picture chosen ahead is back from its worker.
    void restoreAhead(PictureLoader::Loaded& loaded, TextureRegistry& registry,
                      std::shared_ptr<Texture> made);
    void decodeAhead(TextureRegistry& registry);
    void makeTextures(TextureRegistry& registry);
    void takeOneFinished(TextureRegistry& registry);
    // The picture joins at once when it gets no texture, else once its
    // strips are all up.
    void start(PictureLoader::Loaded loaded, bool getsTexture, Join join);
    void joinUploaded();

    PictureSource source;
    std::string folder;
    PictureLimits limits;
    std::unique_ptr<FolderWatch> watch;
    std::unique_ptr<FolderListing> listing;
    std::unique_ptr<FolderWalk> walk;
    size_t filesListed = 0;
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
    bool watchLimitTold = false;
};
