#include "folderlisting.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <utility>
#include <variant>

#include "log.h"

namespace {

using namespace std::chrono_literals;

// Entry names in the order the file system gives them, "." and ".." left
// out; nothing for a directory that cannot be read, with the reason.
std::vector<std::string> listDirectory(const std::string& directory, std::string& failure) {
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        failure = std::strerror(errno);
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(listing);
    return names;
}

// The result as its log lines need it: the pixels of a picture are let go
// at once.
PictureResult withoutPixels(PictureResult picture) {
    if (auto* image = std::get_if<TextureImage>(&picture)) {
        // Emptying alone would keep the buffer's capacity.
        std::vector<uint8_t>().swap(image->rgb);
    }
    return picture;
}

}  // namespace

FolderListing::FolderListing(const std::string& folder, const PictureLimits& limits)
    : FolderListing(folder, limits.largestSide,
                    [limits](const std::string& path) { return loadPicture(path, limits); }) {}

FolderListing::FolderListing(const std::string& folder, int largestSide,
                             PictureLoader::LoadFunction load)
    : folder(folder), largestSide(largestSide), loader(std::move(load), pictureWorkerCount()) {
    for (const std::string& name : listDirectory(folder, listingFailure)) {
        const std::string path = folder + "/" + name;
        loading.emplace(path, paths.size());
        paths.push_back(path);
        loader.add(path);
    }
    lines.resize(paths.size());
}

bool FolderListing::loadUntil(TextureRegistry& registry, PictureLoader::Deadline deadline) {
    while (!done()) {
        const bool oneIn = registry.size() > 0;
        if (oneIn && !allInBy(deadline)) {
            break;
        }
        // Without a picture the loop cannot start: wait on, a second at a
        // time, until one comes or the listing is done.
        const auto inASecond = std::chrono::steady_clock::now() + 1s;
        const auto until = oneIn ? std::min(deadline, inASecond) : inASecond;
        if (std::optional<PictureLoader::Loaded> loaded = loader.takeFinished(until)) {
            join(*loaded, registry);
        }
    }
    return registry.size() > 0;
}

bool FolderListing::allInBy(PictureLoader::Deadline deadline) const {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || taken < 2) {
        return now < deadline;
    }
    // The pace is that of the pictures since the first one: the time to
    // start the workers is paid once. Only a folder that plainly cannot be
    // in by the deadline (in twice the time left) stops the wait, so one that
    // can behaves as if there were none.
    const auto left = static_cast<int64_t>(paths.size() - taken);
    const auto rest = (now - firstTaken) * left / static_cast<int64_t>(taken - 1);
    return rest / 2 <= deadline - now;
}

std::optional<PictureLoader::Loaded> FolderListing::takeFinished() {
    if (!animationRunning) {
        loader.runOnlyWhenIdle();
        loader.decodeOneAtATime();
        animationRunning = true;
    }
    return loader.takeFinished(std::chrono::steady_clock::now());
}

bool FolderListing::wanted(const PictureLoader::Loaded& loaded) const {
    return !lines[loaded.order].ready;
}

void FolderListing::superseded(const std::string& path) {
    if (const auto found = loading.find(path); found != loading.end()) {
        lines[found->second].ready = true;
        loading.erase(found);
        // The entries after it may be waiting for its lines only.
        logWhatIsInOrder();
    }
}

void FolderListing::join(PictureLoader::Loaded& loaded, TextureRegistry& registry,
                         std::shared_ptr<Texture> made) {
    if (taken++ == 0) {
        firstTaken = std::chrono::steady_clock::now();
    }
    Lines& entry = lines[loaded.order];
    if (!entry.ready) {
        registry.admit(loaded.path, loaded.picture, std::move(made));
        entry.result = withoutPixels(std::move(loaded.picture));
        entry.ready = true;
        loading.erase(loaded.path);
    }
    logWhatIsInOrder();
}

void FolderListing::logWhatIsInOrder() {
    for (; nextToLog < lines.size() && lines[nextToLog].ready; ++nextToLog) {
        if (const std::optional<PictureResult>& result = lines[nextToLog].result) {
            logLoading(paths[nextToLog], *result, largestSide);
        }
    }
}

void loadFolder(TextureRegistry& registry, const std::string& folder, const PictureLimits& limits) {
    FolderListing listing(folder, limits);
    if (!listing.loadUntil(registry, PictureLoader::Deadline::max())) {
        Log::error(folder + ": no picture could be loaded");
    }
}
