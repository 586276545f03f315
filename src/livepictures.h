// livepictures: keeps the texture registry in step with the picture folder
// while the program runs, a little every pass, never waiting.
//
// follow(), once a pass:
// - reads the folder's changes (folderwatch.h);
// - hands every picture that arrived (new, written again, moved in) to the
//   decoding workers, which run only when the processor has nothing else to
//   do, so that they never hold up the animation;
// - takes a picture whose file went out of the choice at once, logging
//   "<path>: removed" when it was in it (the last one stays in the choice
//   until another arrives, see TextureRegistry::remove);
// - makes at most one texture, of the oldest picture the workers have
//   finished, logged as at start-up: "<path>: loading texture", then the
//   reduced line or the skipped warning. A picture whose file went or was
//   written again while it decoded is dropped unlogged.
//
// Warnings, one each: "<folder>: changes not followed: <reason>" when the
// folder cannot be watched (on the first pass); "<folder>: no longer followed:
// the folder was removed or renamed" when it goes, after which the pictures
// loaded stay and nothing more is followed; "<folder>: too many changes at
// once, some were missed" for each read that lost changes.
//
// Every call needs the GL context current on the calling thread.
#pragma once

#include <string>

#include "folderwatch.h"
#include "loadsinflight.h"
#include "picture.h"
#include "pictureloader.h"
#include "texture.h"

class LivePictures {
public:
    // Starts watching at once: made before the folder is first listed, it
    // misses nothing that arrives while the listing loads.
    LivePictures(const std::string& folder, const PictureLimits& limits);

    void follow(TextureRegistry& registry);

private:
    void apply(const FolderEvent& event, TextureRegistry& registry);
    void makeOneTexture(TextureRegistry& registry);

    std::string folder;
    int largestSide;
    FolderWatch watch;
    PictureLoader loader;
    LoadsInFlight inFlight;
    bool failureTold = false;
};
