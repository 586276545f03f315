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

// "<width>x<height>", as the reasons give a picture's size.
std::string sizeText(int64_t width, int64_t height);
