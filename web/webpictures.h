// webpictures: the pictures the page hands in, decoded by the browser (see
// page.js): first the demo's pictures of "img", before the program starts,
// then the visitor's own, as they decode. The page calls the exported C
// functions below; the frame loop takes them into the texture registry
// through PagePictures.
//
// The first of the visitor's pictures takes the demo's place at once: the
// demo's pictures leave the choice, and the picture on screen gives way.
// The others join the choice, one a pass. A picture the browser could not
// decode is logged as on the desktop, "<path>: skipped: <reason>".
//
// The registry keeps the textures of as many pictures as its budget holds;
// one let go is decoded again by the page when it is chosen ahead (a life
// is time enough), from the file the visitor gave.
//
// Main thread only.
#pragma once

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "host.h"
#include "picturecanvas.h"

// A picture as the browser decoded it: RGBA rows, top row first, upright,
// possibly reduced already, and the size it has in its file (upright).
struct PageImage {
    std::vector<uint8_t> rgba;
    PictureSize decoded;
    PictureSize file;
};

// What the page hands in under a path: the picture, or why the browser
// refused it. again: decoded once more, after the registry let it go.
struct OfferedPicture {
    std::string path;
    std::variant<PageImage, std::string> picture;
    bool again = false;
};

// The texture image of a page image, reduced to the limits' largest side.
TextureImage textureImageOf(const PageImage& image, const PictureLimits& limits);

class PagePictures : public PictureProvider {
public:
    PagePictures(const std::string& folder, const PictureLimits& limits);
    void loadListing(TextureRegistry& registry) override;
    bool follow(TextureRegistry& registry, bool late) override;

private:
    void take(OfferedPicture offered, TextureRegistry& registry);

    std::string folder;
    PictureLimits limits;
    std::vector<std::string> demoPaths;
    std::string askedAgain;
};
