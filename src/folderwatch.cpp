#include "folderwatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace {

constexpr uint32_t changesWatched = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE |
                                    IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t folderGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// Whether an entry is whole as soon as it is made. A regular file made with
// one name is being written by whoever made it, and arrives when they close
// it; everything else (a folder, a FIFO, a link) will never be closed after
// writing. An entry already gone again is not: its removal follows.
bool wholeWhenMade(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        return false;
    }
    return !S_ISREG(info.st_mode) || info.st_nlink > 1;
}

// The last event of each name, in the order of those last events.
std::vector<FolderEvent> lastOfEachName(const std::vector<FolderEvent>& events) {
    std::vector<FolderEvent> kept;
    std::set<std::string> seen;
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (seen.insert(event->name).second) {
            kept.push_back(*event);
        }
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace

FolderWatch::FolderWatch(const std::string& folder) : folder(folder) {
    descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        failureReason = std::strerror(errno);
        return;
    }
    folderWatch = inotify_add_watch(descriptor, folder.c_str(), changesWatched);
    if (folderWatch < 0) {
        failureReason = std::strerror(errno);
        stop();
    }
}

bool FolderWatch::watchSubfolder(const std::string& name) {
    if (descriptor < 0) {
        return false;
    }
    const int watch = inotify_add_watch(descriptor, (folder + "/" + name).c_str(), changesWatched);
    if (watch < 0) {
        subfolderFailureReason =
            errno == ENOSPC
                ? "the system's limit of watches is reached (fs.inotify.max_user_watches)"
                : std::strerror(errno);
        return false;
    }
    // A folder moved within the tree is watched again under its new name.
    if (watch != folderWatch) {
        subfolders.insert_or_assign(watch, name + "/");
    }
    return true;
}

FolderWatch::~FolderWatch() {
    stop();
}

void FolderWatch::stop() {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

std::vector<FolderEvent> FolderWatch::poll() {
    lostEvents = false;
    std::vector<FolderEvent> events;
    readEvents(events);
    const bool folderGone = !events.empty() && events.back().kind == FolderEvent::Kind::folderGone;
    if (folderGone) {
        // The entries removed with the folder are not taken as removed one
        // by one: what was loaded from the folder stays.
        return {events.back()};
    }
    return lastOfEachName(events);
}

void FolderWatch::readEvents(std::vector<FolderEvent>& events) {
    alignas(inotify_event) char buffer[16 * 1024];
    while (descriptor >= 0) {
        const ssize_t length = read(descriptor, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length <= 0) {
            // EAGAIN: nothing more for now.
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto subfolder = subfolders.find(event->wd);
            const std::string prefix = subfolder != subfolders.end() ? subfolder->second : "";
            const std::string name = event->len > 0 ? prefix + event->name : "";
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                lostEvents = true;
            } else if (subfolder != subfolders.end() && (event->mask & folderGoneMask) != 0) {
                // Its parent tells of its going.
                if ((event->mask & IN_IGNORED) != 0) {
                    subfolders.erase(subfolder);
                }
            } else if ((event->mask & folderGoneMask) != 0) {
                events.push_back({FolderEvent::Kind::folderGone, ""});
                stop();
                return;
            } else if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0 ||
                       ((event->mask & IN_CREATE) != 0 && wholeWhenMade(folder + "/" + name))) {
                events.push_back({FolderEvent::Kind::arrived, name});
            } else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
                events.push_back({FolderEvent::Kind::went, name});
            }
        }
    }
}
