// picturerefusal: how the picture decoders give up on a file. They throw
// PictureRefused with the reason, which loadPicture hands back as its result;
// the exception never leaves the picture library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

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
