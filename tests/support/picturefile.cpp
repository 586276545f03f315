/*
 * Builds 24-bit SDL surfaces from a colour for each pixel and saves them as BMP files, failing the
 * running test when SDL cannot save.
 */
#include "picturefile.h"

#include <gtest/gtest.h>

#include <cstdint>

SurfacePtr rgbPicture(int width, int height, const std::function<Rgb(int x, int y)>& colourAt) {
    SurfacePtr picture(
        SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0),
        SDL_FreeSurface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(x, y);
            // Rows start pitch bytes apart, and SDL may pad rows past width * 3, e.g. a 3-pixel
            // row needs 9 bytes but is usually given a pitch of 12.
            auto* pixel = static_cast<uint8_t*>(picture->pixels) + y * picture->pitch + x * 3;
            pixel[0] = c.r;
            pixel[1] = c.g;
            pixel[2] = c.b;
        }
    }
    return picture;
}

void savePicture(const SurfacePtr& picture, const std::string& path) {
    ASSERT_EQ(SDL_SaveBMP(picture.get(), path.c_str()), 0) << SDL_GetError();
}

void saveSolid(const std::string& path, Rgb colour, int width, int height) {
    savePicture(rgbPicture(width, height, [&](int, int) { return colour; }), path);
}
