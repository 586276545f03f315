#include "webpictures.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "log.h"
#include "texture.h"

namespace {

std::deque<OfferedPicture>& offeredPictures() {
    static std::deque<OfferedPicture> offered;
    return offered;
}

// The largest side the pictures are shown at, once the program has started.
int largestSide = 0;

// The folder the page gives the visitor's pictures under.
const std::string visitorFolder = "photos/";

bool isVisitors(const std::string& path) {
    return path.starts_with(visitorFolder);
}

EM_JS(void, askPageToDecodeAgain, (const char* path),
      { Module.keltoDecodeAgain(UTF8ToString(path)); });

}  // namespace

TextureImage textureImageOf(const PageImage& image, const PictureLimits& limits) {
    const PictureSize used = fittedSize(image.file, limits.largestSide);
    TextureImageBuilder builder(image.file, image.decoded, used);
    std::vector<uint8_t> rgb(static_cast<size_t>(image.decoded.width) * 3);
    for (int y = 0; y < image.decoded.height; ++y) {
        const uint8_t* row = image.rgba.data() + static_cast<size_t>(y) * image.decoded.width * 4;
        for (int x = 0; x < image.decoded.width; ++x) {
            std::copy_n(row + x * 4, 3, rgb.data() + x * 3);
        }
        builder.addRow(y, rgb.data());
    }
    return builder.finish();
}

PagePictures::PagePictures(const std::string& folder, const PictureLimits& limits)
    : folder(folder), limits(limits) {
    largestSide = limits.largestSide;
}

void PagePictures::loadListing(TextureRegistry& registry) {
    registry.setLimits(limits);
    auto& offered = offeredPictures();
    while (!offered.empty()) {
        OfferedPicture picture = std::move(offered.front());
        offered.pop_front();
        take(std::move(picture), registry);
    }
    if (registry.size() == 0) {
        Log::error(folder + ": no picture could be loaded");
    }
}

bool PagePictures::follow(TextureRegistry& registry, bool late) {
    if (const auto ahead = registry.pictureToDecode(); ahead && *ahead != askedAgain) {
        askedAgain = *ahead;
        askPageToDecodeAgain(askedAgain.c_str());
    }
    auto& offered = offeredPictures();
    if (offered.empty() || late) {
        return false;
    }
    OfferedPicture picture = std::move(offered.front());
    offered.pop_front();
    const bool firstOfVisitors = isVisitors(picture.path) && !demoPaths.empty() &&
                                 std::holds_alternative<PageImage>(picture.picture);
    take(std::move(picture), registry);
    if (!firstOfVisitors) {
        return false;
    }
    for (const std::string& path : demoPaths) {
        registry.remove(path);
    }
    demoPaths.clear();
    return true;
}

void PagePictures::take(OfferedPicture offered, TextureRegistry& registry) {
    PictureResult result = std::string();
    if (auto* image = std::get_if<PageImage>(&offered.picture)) {
        result = textureImageOf(*image, limits);
    } else {
        result = std::get<std::string>(offered.picture);
    }
    if (offered.again) {
        if (offered.path == askedAgain) {
            askedAgain.clear();
        }
        registry.restore(offered.path, result);
        return;
    }
    registry.add(offered.path, result, limits.largestSide);
    if (!isVisitors(offered.path) && std::holds_alternative<TextureImage>(result)) {
        demoPaths.push_back(offered.path);
    }
}

// A picture the registry let go and chose again before the page had decoded
// it once more: it leaves the choice, with the reason.
PictureResult loadPicture(const std::string&, const PictureLimits&) {
    return std::string("the browser had not decoded it again in time");
}

extern "C" {

// The picture at path, decoded by the browser: width x height RGBA pixels
// (copied), from a file of fileWidth x fileHeight. again: decoded once more
// for the registry, after it let the texture go.
EMSCRIPTEN_KEEPALIVE void kelto_offer_picture(const char* path, const uint8_t* rgba, int width,
                                              int height, int fileWidth, int fileHeight,
                                              int again) {
    PageImage image;
    image.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    image.decoded = {width, height};
    image.file = {fileWidth, fileHeight};
    offeredPictures().push_back({path, std::move(image), again != 0});
}

// The picture at path, refused by the browser for the reason.
EMSCRIPTEN_KEEPALIVE void kelto_refuse_picture(const char* path, const char* reason, int again) {
    offeredPictures().push_back({path, std::string(reason), again != 0});
}

// The size the page should decode a picture of width x height at: the one
// it is shown at, or its own before the program has started.
EMSCRIPTEN_KEEPALIVE int kelto_fitted_width(int width, int height) {
    return largestSide == 0 ? width : fittedSize({width, height}, largestSide).width;
}

EMSCRIPTEN_KEEPALIVE int kelto_fitted_height(int width, int height) {
    return largestSide == 0 ? height : fittedSize({width, height}, largestSide).height;
}

}  // extern "C"
