// decodePicture: what SDL_image may decode, and the damaged files that hung
// or crashed it before (found by fuzzing; kept in fuzz/corpus/picture/).
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "texture.h"

namespace {

// A file of the fuzz corpus, without its leading control byte.
std::string corpusPicture(const std::string& name) {
    std::ifstream in(std::string(KELTO_SOURCE_DIR) + "/fuzz/corpus/picture/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << name;
    return bytes.str().substr(1);
}

TEST(DecodePictureTest, DecodesPngJpegAndBmpWhateverTheirDepth) {
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"rgb-png", 8, 6},   {"rgba-png", 8, 6}, {"palette-png", 8, 6}, {"one-png", 1, 1},
        {"photo-jpg", 8, 6}, {"rgb-bmp", 8, 6},  {"palette-bmp", 8, 6}, {"rgba-bmp", 8, 6},
    };
    for (const auto& c : cases) {
        const OwnedSurface picture = decodePicture(corpusPicture(c.name));
        ASSERT_NE(picture, nullptr) << c.name;
        EXPECT_EQ(picture->w, c.width) << c.name;
        EXPECT_EQ(picture->h, c.height) << c.name;
    }
}

// Each of these once hung the program at start-up or crashed it; now each is
// refused with a reason, at once.
TEST(DecodePictureTest, RefusesWhatTheLoaderCannotSafelyRead) {
    const struct {
        const char* name;
        const char* reason;  // "" for whatever SDL_image says
    } cases[] = {
        // libpng went on past the end of the data for ever: a chunk claims
        // 16 MiB that the file does not hold.
        {"png-chunk-past-the-end", ""},
        {"png-chunk-past-the-end-found", ""},
        // SDL_image's XPM loader read through a null pointer, its GIF loader
        // looped for ever: neither kind is decoded.
        {"xpm-undefined-pixel-refused", "not a PNG, JPEG or BMP picture"},
        {"gif-lzw-hang-refused", "not a PNG, JPEG or BMP picture"},
        {"anim-gif-refused", "not a PNG, JPEG or BMP picture"},
        {"rgb-tga-refused", "not a PNG, JPEG or BMP picture"},
        // A BMP decoded to 4 bits a pixel without a palette, which SDL's copy
        // read through a null pointer.
        {"bmp-4-bits-without-palette", "picture of an unusable pixel format (4 bits a pixel)"},
    };
    for (const auto& c : cases) {
        try {
            decodePicture(corpusPicture(c.name));
            ADD_FAILURE() << c.name << " was decoded";
        } catch (const UnreadablePicture& refusal) {
            EXPECT_FALSE(std::string(refusal.what()).empty()) << c.name;
            if (*c.reason != '\0') {
                EXPECT_EQ(std::string(refusal.what()), c.reason) << c.name;
            }
        }
    }
}

TEST(DecodePictureTest, RefusesNoBytesAtAll) {
    EXPECT_THROW(decodePicture(""), UnreadablePicture);
}

}  // namespace
