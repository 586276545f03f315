// folderwatch: the changes to one folder's entries while the program runs,
// from the kernel's inotify, read without ever waiting.
//
// poll() returns what happened since the last poll, as plain events:
// - arrived: an entry is complete and may be read: a file its writer has
//   closed, or one moved in whole. A file written in pieces arrives once,
//   when it is closed, never half-written. An entry that will never be
//   closed after writing (a folder, a FIFO, a socket, a symbolic link, a
//   hard link to a file) arrives as soon as it is made, so that the reader
//   can refuse it without opening it.
// - went: an entry was deleted or moved out.
// - folderGone: the folder itself was deleted, renamed or unmounted. It is
//   the last event: the watch has ended and polls return nothing more.
//
// Events of one poll are coalesced by name: only the last of each name is
// reported (a file that came and went again between two polls went), in the
// order of those last events.
//
// Subfolders may be watched too (watchSubfolder): their entries' events come
// with names relative to the folder ("2024/05/a.jpg"). A subfolder removed
// or renamed is reported by its parent, as "went" of its own name; its own
// watch then ends silently.
//
// A folder that cannot be watched (missing, not a folder, no inotify watch
// left) gives a watch that reports nothing, with the reason in failure().
// When the kernel's queue overflowed, overflowed() is true once for that
// poll: some events of the poll are lost.
#pragma once

#include <map>
#include <string>
#include <vector>

struct FolderEvent {
    enum class Kind { arrived, went, folderGone };
    Kind kind;
    std::string name;  // the entry's name in the folder; empty for folderGone

    bool operator==(const FolderEvent&) const = default;
};

class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches a subfolder, named relative to the folder, too; false, with the
    // reason in subfolderFailure(), when it cannot be (the system's limit of
    // watches reached, say).
    bool watchSubfolder(const std::string& name);
    const std::string& subfolderFailure() const { return subfolderFailureReason; }

    // The events since the previous poll; never blocks.
    std::vector<FolderEvent> poll();

    bool watching() const { return descriptor >= 0; }
    // Why the folder is not watched; empty while it is, or after folderGone.
    const std::string& failure() const { return failureReason; }
    // Whether the last poll lost events to a full kernel queue.
    bool overflowed() const { return lostEvents; }

private:
    void stop();
    void readEvents(std::vector<FolderEvent>& events);

    std::string folder;
    int descriptor = -1;
    std::string failureReason;
    std::string subfolderFailureReason;
    bool lostEvents = false;
    int folderWatch = -1;
    // The subfolders' watches: each one's name with a slash after it.
    std::map<int, std::string> subfolders;
};
