/*
 * Helpers that throw PictureRefused, with a message naming the picture and its size, when width
 * times height exceeds a limit; also TextureImage's texture coordinates and its reduced test.
 */
#include "picturevalues.h"

std::string sizeText(int64_t width, int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// For positive sides, height > most / width (integer division) holds exactly when width * height >
// most: with most 100 and width 30, height 4 (120) is refused and height 3 (90) passes. Width 0 or
// below is never refused.
void refuseAbove(int64_t most, const std::string& what, int64_t width, int64_t height,
                 const std::string& why) {
    // Divided rather than multiplied: a header's sides may be anything.
    if (width > 0 && height > most / width) {
        throw PictureRefused(what + " of " + sizeText(width, height) + " " + why);
    }
}

void refuseAboveBudget(int64_t budget, const std::string& what, int64_t width, int64_t height) {
    refuseAbove(budget, what, width, height,
                "exceeds the pixel budget (" + std::to_string(budget) + " pixels)");
}

void refuseAboveLargest(const std::string& what, int64_t width, int64_t height) {
    refuseAbove(largestPicture, what, width, height,
                "has more than " + std::to_string(largestPicture) + " pixels");
}

// The used part of the texture as fractions of its size: usedWidth 300 of width 512 gives about
// 0.586.
std::array<float, 4> TextureImage::texCoords() const {
    return {0, 0, static_cast<float>(static_cast<double>(usedWidth) / width),
            static_cast<float>(static_cast<double>(usedHeight) / height)};
}

bool TextureImage::reduced() const {
    return usedWidth != fileWidth || usedHeight != fileHeight;
}
