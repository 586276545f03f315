#include "pictureprobe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

using namespace std::string_view_literals;

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

bool has(std::string_view bytes, size_t at, std::string_view what) {
    return bytes.size() >= at + what.size() && bytes.substr(at, what.size()) == what;
}

// An unsigned little-endian integer of `size` bytes at `at`; -1 when the
// bytes are not there.
int64_t littleEndian(std::string_view bytes, size_t at, size_t size) {
    if (bytes.size() < at + size) {
        return -1;
    }
    int64_t value = 0;
    for (size_t i = size; i-- > 0;) {
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

PictureHeader sized(PictureKind kind, int64_t width, int64_t height) {
    if (width < 0 || height < 0) {
        return {kind, false, 0, 0};
    }
    return {kind, true, width, height};
}

PictureHeader bmpHeader(std::string_view bytes) {
    const int64_t infoSize = littleEndian(bytes, 14, 4);
    if (infoSize == 12) {
        return sized(PictureKind::bmp, littleEndian(bytes, 18, 2), littleEndian(bytes, 20, 2));
    }
    const int64_t width = littleEndian(bytes, 18, 4);
    const int64_t height = littleEndian(bytes, 22, 4);
    if (width < 0 || height < 0) {
        return sized(PictureKind::bmp, -1, -1);
    }
    // Signed 32-bit sides; a negative height stores the rows top first.
    const auto side = [](int64_t value) {
        return std::abs(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value))));
    };
    return sized(PictureKind::bmp, side(width), side(height));
}

// "P<n>", then the width and the height in decimal, with comments from '#'
// to the line end between them.
PictureHeader pnmHeader(std::string_view bytes) {
    size_t at = 2;
    int64_t sides[2] = {-1, -1};
    for (int64_t& side : sides) {
        while (at < bytes.size() &&
               (std::isspace(static_cast<uint8_t>(bytes[at])) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') {
                    ++at;
                }
            } else {
                ++at;
            }
        }
        if (at >= bytes.size() || !std::isdigit(static_cast<uint8_t>(bytes[at]))) {
            return sized(PictureKind::pnm, -1, -1);
        }
        side = 0;
        // Any number past 2^31 is too large alike.
        while (at < bytes.size() && std::isdigit(static_cast<uint8_t>(bytes[at]))) {
            side = std::min(side * 10 + (bytes[at++] - '0'), int64_t{1} << 31);
        }
    }
    return sized(PictureKind::pnm, sides[0], sides[1]);
}

// The largest of the pictures an icon file holds, as their own bitmap
// headers give them (the directory's one-byte sizes may disagree).
PictureHeader iconHeader(std::string_view bytes, PictureKind kind) {
    const int64_t count = littleEndian(bytes, 4, 2);
    PictureHeader header{kind, false, 0, 0};
    for (int64_t i = 0; i < count; ++i) {
        const int64_t offset = littleEndian(bytes, static_cast<size_t>(6 + 16 * i + 12), 4);
        if (offset < 0 || littleEndian(bytes, static_cast<size_t>(offset), 4) != 40) {
            continue;
        }
        const int64_t width = littleEndian(bytes, static_cast<size_t>(offset + 4), 4);
        const int64_t height = littleEndian(bytes, static_cast<size_t>(offset + 8), 4);
        const auto side = [](int64_t value) {
            return std::abs(
                static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value))));
        };
        header.sized = true;
        header.width = std::max(header.width, side(width));
        header.height = std::max(header.height, side(height));
    }
    return header;
}

// TGA has no signature: a header whose fields all hold values the format
// allows is taken for one.
PictureHeader tgaHeader(std::string_view bytes) {
    if (bytes.size() < 18) {
        return {};
    }
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    const uint8_t colourMap = byte(1);
    const uint8_t type = byte(2);
    const uint8_t depth = byte(16);
    const bool knownType =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const bool mapAsTyped = (colourMap == 1) == (type == 1 || type == 9);
    if (colourMap > 1 || !knownType || !knownDepth || !mapAsTyped) {
        return {};
    }
    return sized(PictureKind::tga, littleEndian(bytes, 12, 2), littleEndian(bytes, 14, 2));
}

// ZSoft's mark, a version of 0 to 5 (1 was never used), run-length coding.
bool isPcx(std::string_view bytes) {
    const bool version = bytes.size() >= 2 && bytes[1] >= 0 && bytes[1] <= 5 && bytes[1] != 1;
    return version && bytes.size() >= 3 && bytes[0] == '\x0A' && bytes[2] == '\x01';
}

bool isPnm(std::string_view bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
           std::isspace(static_cast<uint8_t>(bytes[2]));
}

}  // namespace

PictureHeader probePicture(std::string_view bytes) {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) {
        return {PictureKind::png};
    }
    if (startsWith(bytes, "\xFF\xD8\xFF"sv)) {
        return {PictureKind::jpeg};
    }
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
        return {PictureKind::gif};
    }
    if (startsWith(bytes, "RIFF") && has(bytes, 8, "WEBP")) {
        return {PictureKind::webp};
    }
    if (startsWith(bytes, "BM")) {
        return bmpHeader(bytes);
    }
    // TIFF and BigTIFF, in either byte order.
    if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv) ||
        startsWith(bytes, "II+\0"sv) || startsWith(bytes, "MM\0+"sv)) {
        return {PictureKind::tiff};
    }
    if (isPnm(bytes)) {
        return pnmHeader(bytes);
    }
    if (isPcx(bytes)) {
        return {PictureKind::pcx};
    }
    if (startsWith(bytes, "/* XPM */")) {
        return {PictureKind::xpm};
    }
    if (startsWith(bytes, "FORM") && (has(bytes, 8, "ILBM") || has(bytes, 8, "PBM "))) {
        return {PictureKind::lbm};
    }
    if (startsWith(bytes, "gimp xcf ")) {
        return {PictureKind::xcf};
    }
    if (startsWith(bytes, "\0\0\1\0"sv)) {
        return iconHeader(bytes, PictureKind::ico);
    }
    if (startsWith(bytes, "\0\0\2\0"sv)) {
        return iconHeader(bytes, PictureKind::cur);
    }
    return tgaHeader(bytes);
}

const char* kindName(PictureKind kind) {
    switch (kind) {
        case PictureKind::png:
            return "PNG";
        case PictureKind::jpeg:
            return "JPEG";
        case PictureKind::gif:
            return "GIF";
        case PictureKind::webp:
            return "WebP";
        case PictureKind::bmp:
            return "BMP";
        case PictureKind::tiff:
            return "TIFF";
        case PictureKind::pnm:
            return "PNM";
        case PictureKind::pcx:
            return "PCX";
        case PictureKind::tga:
            return "TGA";
        case PictureKind::xpm:
            return "XPM";
        case PictureKind::lbm:
            return "LBM";
        case PictureKind::xcf:
            return "XCF";
        case PictureKind::ico:
            return "ICO";
        case PictureKind::cur:
            return "CUR";
        case PictureKind::unknown:
            break;
    }
    return "unknown";
}
