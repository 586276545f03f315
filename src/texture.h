// texture: the pictures of the directory "img" as OpenGL textures, loaded
// once at start-up into one registry keyed by path ("img/<entry name>").
//
// A Texture owns one GL texture object, made from a TextureImage (see
// picture.h: the picture, reduced when needed, in the corner of a
// power-of-two image, black elsewhere). texCoords() tells the rectangle
// (minS, minT, maxS, maxT) the picture covers; t = 0 is the picture's top
// row. Only red, green and blue are kept: the pictures draw opaque.
//
// The registry decodes the pictures on worker threads (pictureloader.h) and
// makes their textures here, on the thread that holds the GL context, in
// listing order. For each entry it logs "<path>: loading texture", then:
// - for a picture reduced to fit the largest texture side, one line
//   "<path>: picture of WxH reduced to WxH (largest texture side N)";
// - for an entry that holds no usable picture, the warning
//   "<path>: skipped: <reason>", and the entry is left out. Entries that are
//   not regular files (folders, FIFOs) are among them, never opened.
// "." and ".." are passed over silently.
//
// Edge cases:
// - loadDirectory() that ends with no texture at all (no "img", an empty
//   one, nothing readable in it) is a fatal error "img: no picture could be
//   loaded", rather than a failure at the first ready-go object.
// - The process-wide registry `textures` is never destroyed, so no texture
//   is deleted after the GL context has gone at process exit. A registry of
//   one's own deletes its textures when it goes, and must go while the GL
//   context that made them is still current.
//
// Every operation needs the GL context current on the calling thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "picture.h"

class Texture {
public:
    // Uploads the image as a new GL texture, which is left bound.
    explicit Texture(const TextureImage& image);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual ~Texture();
    virtual void bind();
    // minS, minT, maxS, maxT.
    virtual std::span<const float, 4> texCoords() const;
    // Deletes the GL texture; a second call (or one on a texture that never
    // made one) deletes nothing.
    virtual void release();

protected:
    // A texture with no GL texture and the whole of it in use, for stand-ins
    // that draw no picture.
    Texture() = default;

private:
    uint32_t id = 0;
    std::array<float, 4> coords = {0, 0, 1, 1};
};

// What the pictures of a window of that size may be: textures no larger
// than the window needs and GL_MAX_TEXTURE_SIZE allows.
PictureLimits textureLimits(int32_t windowWidth, int32_t windowHeight);

class TextureRegistry {
public:
    // Loads every entry of the directory as "<directory>/<name>", in listing
    // order. Ends with a fatal error when the registry is still empty.
    void loadDirectory(const std::string& directory, const PictureLimits& limits);
    // The texture registered for the path, loaded first when it is not yet
    // registered; nullptr (after a warning) when the path holds no usable
    // picture.
    Texture* get(const std::string& path, const PictureLimits& limits);
    // One randInt draw over the registered textures; fatal when there are none.
    Texture& random();
    size_t size() const { return byPath.size(); }

private:
    // Logs what became of the path and registers its texture, if any.
    Texture* add(const std::string& path, const PictureResult& picture, int largestSide);

    std::map<std::string, std::unique_ptr<Texture>> byPath;
};

// The registry of the process.
extern TextureRegistry& textures;

// textures.loadDirectory("img") with the limits of a window of that size.
void loadTextures(int32_t windowWidth, int32_t windowHeight);
Texture& randomTexture();
