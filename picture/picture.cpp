#include "picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "picturegif.h"
#include "picturejpeg.h"
#include "picturepng.h"
#include "pictureprobe.h"
#include "picturesdl.h"
#include "picturetiff.h"
#include "picturewebp.h"

namespace {

// The widest texture any picture gets, whatever GL allows.
const int widestTexture = 8192;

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

// Why a kind is never decoded: its reader is not safe on damaged files.
// Empty for the kinds that load.
std::string whyNeverRead(PictureKind kind) {
    switch (kind) {
        case PictureKind::xpm:
            return "its reader crashes on damaged files";
        case PictureKind::pcx:
            return "its reader reads past its buffers on damaged files";
        case PictureKind::lbm:
        case PictureKind::xcf:
            return "its reader can loop for ever on damaged files";
        default:
            return "";
    }
}

// Kinds without a decoder of their own: decoded whole by SDL_image, so only
// when the header's size is within the budget.
TextureImage decodeWhole(std::string_view bytes, const PictureHeader& header,
                         const PictureLimits& limits) {
    const std::string kind = kindName(header.kind);
    const std::string refusal = whyNeverRead(header.kind);
    if (!refusal.empty()) {
        throw PictureRefused(kind + " picture not read: " + refusal);
    }
    if (!header.sized) {
        throw PictureRefused(kind + " picture whose header gives no size");
    }
    refuseAboveBudget(limits.pixelBudget, kind + " picture", header.width, header.height);
    return decodeWithSdlImage(bytes, header, limits.largestSide);
}

TextureImage decode(std::string_view bytes, const PictureLimits& limits) {
    const PictureHeader header = probePicture(bytes);
    switch (header.kind) {
        case PictureKind::png:
            return decodePng(bytes, limits.largestSide);
        case PictureKind::jpeg:
            return decodeJpeg(bytes, limits);
        case PictureKind::gif:
            return decodeGif(bytes, limits.largestSide);
        case PictureKind::webp:
            return decodeWebp(bytes, limits);
        case PictureKind::tiff:
            return decodeTiff(bytes, limits);
        case PictureKind::unknown:
            throw PictureRefused("not a picture of a known kind");
        default:
            return decodeWhole(bytes, header, limits);
    }
}

}  // namespace

int largestTextureSide(int windowWidth, int windowHeight, int glMaxTextureSize) {
    const int limit = std::clamp(glMaxTextureSize, 1, widestTexture);
    const int wanted = std::max({windowWidth, windowHeight, 1});
    int side = 1;
    while (side < wanted && side * 2 <= limit) {
        side *= 2;
    }
    return side;
}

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
