/*
 * Walks a folder tree breadth first, with a queue of paths still to open and at most one directory
 * stream open at a time. step() opens the next queued path whenever no stream is open, reads
 * entries from the open one, and closes it when it runs out. Files go into the slice it returns,
 * and folders join the back of the queue. Each folder opened is recorded by device and inode, so a
 * second route to it is refused while its first path still leads there.
 */
#include "folderwalk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "log.h"

FolderWalk::FolderWalk(const std::string& root) : root(root) {
    queued.push_back(root);
}

FolderWalk::~FolderWalk() {
    closeCurrent();
}

// Opening a folder and reaching its end count as no read, so a slice reads up to `entries` entries
// unless the walk runs out first.
std::vector<std::string> FolderWalk::step(size_t entries) {
    std::vector<std::string> files;
    for (size_t read = 0; read < entries && !done();) {
        if (current == nullptr) {
            openNext(files);
            continue;
        }
        const dirent* entry = readdir(current);
        if (entry == nullptr) {
            closeCurrent();
            continue;
        }
        ++read;
        // Hidden entries, "." and ".." among them.
        if (entry->d_name[0] != '.') {
            take(currentPath + "/" + entry->d_name, entry->d_type, files);
        }
    }
    return files;
}

void FolderWalk::visit(const std::string& path) {
    queued.push_back(path);
}

void FolderWalk::openNext(std::vector<std::string>& files) {
    const std::string path = queued.front();
    queued.pop_front();
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
        const int error = errno;
        if (path == root) {
            rootFailure = std::strerror(error);
        } else if (error == ENOTDIR) {
            // A folder replaced by a file since it was met, or a file
            // visited.
            files.push_back(path);
        } else {
            Log::warn(path + ": skipped: cannot read the folder: " + std::strerror(error));
        }
        return;
    }
    struct stat info;
    if (fstat(dirfd(folder), &info) == 0) {
        // A record already present is overwritten with this path when its first path no longer
        // leads to the same folder, so a folder moved within the tree is read again where it is
        // met now. When fstat fails, the folder is read without a record.
        const auto [first, isNew] = folderIds.try_emplace({info.st_dev, info.st_ino}, path);
        if (!isNew && sameFolder(first->second, info)) {
            Log::warn(path + ": skipped: the same folder as " + first->second);
            closedir(folder);
            return;
        }
        first->second = path;
    }
    current = folder;
    currentPath = path;
    if (path != root) {
        // The relative path drops the root and the slash after it: root "a" and path "a/b/c" give
        // "b/c".
        opened.push_back(path.substr(root.size() + 1));
    }
}

bool FolderWalk::sameFolder(const std::string& path, const struct stat& folder) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && info.st_dev == folder.st_dev &&
           info.st_ino == folder.st_ino;
}

std::vector<std::string> FolderWalk::takeFoldersOpened() {
    return std::exchange(opened, {});
}

void FolderWalk::take(const std::string& path, unsigned char type,
                      std::vector<std::string>& files) {
    if (type == DT_REG) {
        files.push_back(path);
        return;
    }
    if (type == DT_DIR) {
        queued.push_back(path);
        return;
    }
    // A link, or a file system that does not tell the kind: what the entry
    // leads to decides.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        Log::warn(path + ": skipped: " + std::strerror(errno));
    } else if (S_ISDIR(info.st_mode)) {
        queued.push_back(path);
    } else if (S_ISREG(info.st_mode)) {
        files.push_back(path);
    } else {
        Log::warn(path + ": skipped: not a regular file");
    }
}

void FolderWalk::closeCurrent() {
    if (current != nullptr) {
        closedir(current);
        current = nullptr;
    }
}
