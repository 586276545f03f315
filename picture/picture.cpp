#include "picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "picturekinds.h"
#include "picturesdl.h"

namespace {

// Empty when the path names a regular file (links followed); else why not.
// Anything else is refused before it is opened: a FIFO would block the
// reader for ever.
std::string whyNotAPictureFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        // The system's text for the error, got in a way safe for threads.
        return std::error_code(errno, std::generic_category()).message();
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    return "";
}

std::string cannotRead(const std::string& path) {
    return "Cannot open or create file '" + path + "'";
}

TextureImage decode(std::string_view bytes, const PictureLimits& limits) {
    const PictureKind* kind = probePicture(bytes);
    if (kind == nullptr) {
        throw PictureRefused("not a picture of a known kind");
    }
    if (kind->refusal != nullptr) {
        throw PictureRefused(std::string(kind->name) + " picture not read: its reader " +
                             kind->refusal);
    }
    if (kind->decode != nullptr) {
        return kind->decode(bytes, limits);
    }
    return decodeWithSdlImage(bytes, *kind, limits);
}

}  // namespace

PictureResult pictureFromBytes(std::string_view bytes, const PictureLimits& limits) {
    try {
        return decode(bytes, limits);
    } catch (const PictureRefused& refusal) {
        return std::string(refusal.what());
    } catch (const std::bad_alloc&) {
        return std::string("not enough memory to decode it");
    } catch (const std::length_error&) {
        return std::string("not enough memory to decode it");
    }
}

PictureResult loadPicture(const std::string& path, const PictureLimits& limits) {
    const std::string refusal = whyNotAPictureFile(path);
    if (!refusal.empty()) {
        return refusal;
    }
    // Opened without waiting and checked again once open: the entry may have
    // been replaced by a FIFO since it was looked at, and opening that would
    // block this reader for ever.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return cannotRead(path);
    }
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(file);
        return std::string("not a regular file");
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        close(file);
        return std::string("not enough memory to read it");
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(file);
    if (done < bytes.size()) {
        return cannotRead(path);
    }
    return pictureFromBytes(bytes, limits);
}
