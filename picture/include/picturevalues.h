// picturevalues: the values every part of the picture library shares, and
// nothing else, so that a decoder includes this and never the library's
// front (picture.h) back: the image a decoder makes, the limits it decodes
// within, and how it gives up on a file.
//
// Decoders throw PictureRefused with the reason, which loadPicture hands
// back as its result; the exception never leaves the picture library.
//
// Any thread may use these.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// What one GL texture is made from: the picture, reduced when needed, in the
// top-left corner of a power-of-two image, black elsewhere.
struct TextureImage {
    int width = 0, height = 0;          // powers of two
    int usedWidth = 0, usedHeight = 0;  // the picture's part (its size after any reduction)
    int fileWidth = 0, fileHeight = 0;  // the picture's size in its file
    std::vector<uint8_t> rgb;           // width * height * 3 bytes, top row first, rows packed

    // minS, minT, maxS, maxT: 0, 0, usedWidth / width, usedHeight / height.
    std::array<float, 4> texCoords() const;
    // Whether the used size differs from the file's.
    bool reduced() const;
};

struct PictureLimits {
    // The largest texture side, a power of two (from largestTextureSide).
    int largestSide = 1024;
    // The largest picture, in pixels, decoded whole: kinds without a reducing
    // decoder are refused above it.
    int64_t pixelBudget = int64_t{64} << 20;
};

class PictureRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most pixels a picture read row by row may claim: a bound on the time a
// lying header can cost.
constexpr int64_t largestPicture = int64_t{1} << 30;

// "<width>x<height>", as the reasons give a picture's size.
std::string sizeText(int64_t width, int64_t height);

// Refuses a picture of more than `most` pixels, naming what it is (say
// "TIFF picture") and why that is too many.
void refuseAbove(int64_t most, const std::string& what, int64_t width, int64_t height,
                 const std::string& why);

// Refuses a picture above the pixel budget.
void refuseAboveBudget(int64_t budget, const std::string& what, int64_t width, int64_t height);

// Refuses a picture above largestPicture.
void refuseAboveLargest(const std::string& what, int64_t width, int64_t height);
