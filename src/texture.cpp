#include "texture.h"

#include <GL/gl.h>
#include <dirent.h>

#include <iterator>
#include <optional>
#include <variant>
#include <vector>

#include "log.h"
#include "myio.h"
#include "mymath.h"
#include "pictureloader.h"

namespace {

// Entry names in the order the file system gives them, "." and ".."
// included; nothing for a directory that cannot be read.
std::vector<std::string> listDirectory(const std::string& directory) {
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        names.emplace_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

std::string sizeText(int width, int height) {
    return intToString(width) + "x" + intToString(height);
}

}  // namespace

Texture::Texture(const TextureImage& image) : coords(image.texCoords()) {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The image's rows are packed, not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Internal format 3: red, green and blue only; the pictures draw opaque.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

Texture::~Texture() {
    release();
}

void Texture::bind() {
    glBindTexture(GL_TEXTURE_2D, id);
}

std::span<const float, 4> Texture::texCoords() const {
    return coords;
}

void Texture::release() {
    if (id != 0) {
        glDeleteTextures(1, &id);
        id = 0;
    }
}

PictureLimits textureLimits(int32_t windowWidth, int32_t windowHeight) {
    GLint largestGlSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestGlSide);
    PictureLimits limits;
    limits.largestSide = largestTextureSide(windowWidth, windowHeight, largestGlSide);
    return limits;
}

void TextureRegistry::loadDirectory(const std::string& directory, const PictureLimits& limits) {
    PictureLoader loader(limits);
    for (const std::string& name : listDirectory(directory)) {
        const std::string path = directory + "/" + name;
        if (name != "." && name != ".." && !byPath.contains(path)) {
            loader.add(path);
        }
    }
    while (const std::optional<PictureLoader::Loaded> loaded = loader.takeNext()) {
        add(loaded->path, loaded->picture, limits.largestSide);
    }
    if (byPath.empty()) {
        Log::error(directory + ": no picture could be loaded");
    }
}

std::shared_ptr<Texture> TextureRegistry::get(const std::string& path,
                                              const PictureLimits& limits) {
    if (const auto found = byPath.find(path); found != byPath.end()) {
        return found->second;
    }
    return add(path, loadPicture(path, limits), limits.largestSide);
}

std::shared_ptr<Texture> TextureRegistry::add(const std::string& path, const PictureResult& picture,
                                              int largestSide) {
    Log::info(path + ": loading texture");
    if (const auto* refusal = std::get_if<std::string>(&picture)) {
        Log::warn(path + ": skipped: " + *refusal);
        remove(path);
        return nullptr;
    }
    const TextureImage& image = std::get<TextureImage>(picture);
    if (image.reduced()) {
        Log::info(path + ": picture of " + sizeText(image.fileWidth, image.fileHeight) +
                  " reduced to " + sizeText(image.usedWidth, image.usedHeight) +
                  " (largest texture side " + intToString(largestSide) + ")");
    }
    auto texture = std::make_shared<Texture>(image);
    put(path, texture);
    return texture;
}

void TextureRegistry::put(const std::string& path, std::shared_ptr<Texture> texture) {
    if (lastKeptAfterRemoval) {
        byPath.clear();
        lastKeptAfterRemoval = false;
    }
    byPath.insert_or_assign(path, std::move(texture));
}

bool TextureRegistry::remove(const std::string& path) {
    const auto found = byPath.find(path);
    if (found == byPath.end() || lastKeptAfterRemoval) {
        return false;
    }
    if (byPath.size() == 1) {
        lastKeptAfterRemoval = true;
    } else {
        byPath.erase(found);
    }
    return true;
}

std::shared_ptr<Texture> TextureRegistry::random() {
    if (byPath.empty()) {
        Log::error("no texture to draw: no picture was loaded");
    }
    const int32_t index = randInt(static_cast<int32_t>(byPath.size()));
    return std::next(byPath.begin(), index)->second;
}

// Never destroyed: the textures outlive SDL_Quit at process exit, when
// deleting them would call GL without a context.
TextureRegistry& textures = *new TextureRegistry;

void loadTextures(int32_t windowWidth, int32_t windowHeight) {
    textures.loadDirectory(pictureDirectory, textureLimits(windowWidth, windowHeight));
}

std::shared_ptr<Texture> randomTexture() {
    return textures.random();
}
