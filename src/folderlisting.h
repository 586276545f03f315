// folderlisting: the pictures a folder holds when the program starts,
// decoded on worker threads and taken into the texture registry as they
// finish, so that a slow picture holds back neither the others nor the
// frame loop.
//
// Every entry of the folder is loaded as "<folder>/<name>" ("." and ".."
// passed over silently). The log gets each entry's lines (see
// TextureRegistry: "loading texture", then the reduced line or the skipped
// warning) in listing order, whatever the order the pictures finished in: a
// picture may join the choice before its lines are written, never the other
// way round.
//
// Edge cases:
// - A listing may end with nothing in the registry (no folder, an empty
//   one, nothing readable in it): loadUntil tells it, and failure() why
//   the folder could not be read, if it could not.
// - An entry the folder's watch reported on while it loaded (written again,
//   removed) is dropped unlogged when it finishes: the watch's own load
//   takes over.
//
// Main thread only (the one that holds the GL context); the workers run
// only loadPicture.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "picture.h"
#include "pictureloader.h"
#include "texture.h"

class FolderListing {
public:
    // Lists the folder and hands every entry to the workers, which decode
    // with loadPicture within the limits.
    FolderListing(const std::string& folder, const PictureLimits& limits);
    // As above, decoding with load (a test's own, say).
    FolderListing(const std::string& folder, int largestSide, PictureLoader::LoadFunction load);

    // Takes the pictures into the registry, waiting for them, until every
    // entry is in, or, with at least one picture in the choice, until the
    // deadline has passed or the rest plainly cannot all be in by then at
    // the pace of those taken so far: a folder that loads within the wait
    // is all in, and a folder of many photos holds back the first frame no
    // longer than its first picture does. False when the listing ended
    // with nothing in the registry.
    bool loadUntil(TextureRegistry& registry, PictureLoader::Deadline deadline);
    // One picture the workers have finished, if any, without waiting; it
    // is to join() the registry. From the first call on, the workers decode
    // only when the processor is otherwise idle: the animation has started.
    std::optional<PictureLoader::Loaded> takeFinished();
    // Whether the picture taken is still to join: the folder has not
    // reported on its path since.
    bool wanted(const PictureLoader::Loaded& loaded) const;
    // The picture taken joins the registry, with `made` as its texture when
    // the caller made it already, and the lines now due are logged.
    void join(PictureLoader::Loaded& loaded, TextureRegistry& registry,
              std::shared_ptr<Texture> made = nullptr);
    // The folder reported on the path: its entry, if still loading, is
    // dropped when it finishes.
    void superseded(const std::string& path);
    bool done() const { return nextToLog == lines.size(); }
    // Why the folder could not be listed; empty when it could.
    const std::string& failure() const { return listingFailure; }

private:
    // What an entry's lines need: its result without the pixels, or nothing
    // for an entry dropped.
    struct Lines {
        bool ready = false;
        std::optional<PictureResult> result;
    };

    void logWhatIsInOrder();
    bool allInBy(PictureLoader::Deadline deadline) const;

    std::string folder;
    std::string listingFailure;
    int largestSide;
    std::vector<std::string> paths;
    std::vector<Lines> lines;
    size_t nextToLog = 0;
    // How many pictures of the listing have been taken, and when the first.
    size_t taken = 0;
    std::chrono::steady_clock::time_point firstTaken;
    // The entries not yet taken, by path: their place in the listing.
    std::unordered_map<std::string, size_t> loading;
    bool animationRunning = false;
    PictureLoader loader;
};

// Loads the whole folder into the registry, waiting for every entry; fatal,
// "<folder>: no picture could be loaded", when none loads.
void loadFolder(TextureRegistry& registry, const std::string& folder, const PictureLimits& limits);
