// folderwalk: the files of a folder and of its subfolders at any depth,
// listed a slice at a time so that a library of thousands of folders is
// read beside the animation. Nothing but folders is opened: a file listed
// may still turn out to hold no picture when it is decoded.
//
// - Folders are read one after the other, breadth first, one open at a
//   time; the files of each come in the order the file system gives them.
// - Symbolic links are followed, to files and folders alike. Each real
//   folder (by device and inode) is read once: a second way to one read
//   already (a link to a parent, a loop of links) is logged once where it
//   is met, "<path>: skipped: the same folder as <first path>", and not
//   entered. A folder no longer found where it was read (moved within the
//   tree) is read again where it is met now.
// - Entries whose names start with "." (".thumbnails", ".git") are hidden
//   and passed over silently, files and folders alike.
// - A folder that cannot be read is logged, "<path>: skipped: cannot read
//   the folder: <reason>", and passed over; an entry that is neither a
//   file nor a folder (a FIFO, a socket, a broken link) is logged,
//   "<path>: skipped: not a regular file".
// - The top folder's own failure is not logged: failure() tells it, for the
//   caller to say what follows from it.
// - visit() takes a path met later (a file that turned out to be a folder,
//   an entry that arrived): a folder is read as the others were, unless it
//   was read already; a file is listed.
//
// One thread; logs through Log::warn, never fatal.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FolderWalk {
public:
    explicit FolderWalk(const std::string& root);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Reads at most `entries` entries (one at least, while any is left) and
    // returns the paths of the files among them.
    std::vector<std::string> step(size_t entries);
    bool done() const { return current == nullptr && queued.empty(); }
    void visit(const std::string& path);
    // Why the top folder could not be read; empty when it could (or is not
    // reached yet).
    const std::string& failure() const { return rootFailure; }
    size_t foldersRead() const { return folderIds.size(); }
    // The folders opened since the last call, below the top folder, by
    // their paths relative to it.
    std::vector<std::string> takeFoldersOpened();

private:
    void openNext(std::vector<std::string>& files);
    void take(const std::string& path, unsigned char type, std::vector<std::string>& files);
    void closeCurrent();
    // Whether the path leads to that folder still.
    static bool sameFolder(const std::string& path, const struct stat& folder);

    std::string root;
    std::deque<std::string> queued;
    DIR* current = nullptr;
    std::string currentPath;
    std::string rootFailure;
    // Every folder opened, by device and inode, with the path it was read by.
    std::map<std::pair<dev_t, ino_t>, std::string> folderIds;
    std::vector<std::string> opened;
};
