// texture: the pictures of the directory "img" as OpenGL textures, loaded
// at start-up into one registry keyed by path ("img/<entry name>"), which
// pictures may later join or leave while the program runs (livepictures.h).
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
// - The process-wide registry `textures` is never destroyed, so none of its
//   textures is deleted after the GL context has gone at process exit; the
//   ready-go objects, which share them, must go before SDL_Quit. A registry of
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

// The textures the ready-go objects choose from, in the order of their paths.
// The registry shares each texture with the objects that show it: one taken
// out of the registry is deleted when the last object showing it goes, so
// the picture on screen finishes its life.
class TextureRegistry {
public:
    // Loads every entry of the directory as "<directory>/<name>", in listing
    // order. Ends with a fatal error when the registry is still empty.
    void loadDirectory(const std::string& directory, const PictureLimits& limits);
    // The texture registered for the path, loaded first when it is not yet
    // registered; nullptr (after a warning) when the path holds no usable
    // picture.
    std::shared_ptr<Texture> get(const std::string& path, const PictureLimits& limits);
    // Logs "<path>: loading texture" and what became of the picture, then
    // registers its texture under the path with put(). A refused picture
    // takes the one registered under the path before, if any, out of the
    // choice with remove(): its file holds no usable picture any more.
    std::shared_ptr<Texture> add(const std::string& path, const PictureResult& picture,
                                 int largestSide);
    // Registers the texture under the path, in place of the one registered
    // there before. A texture kept only because the last picture had gone
    // leaves the choice now.
    void put(const std::string& path, std::shared_ptr<Texture> texture);
    // Takes the path's texture out of the choice at once; false when the
    // path has none in it. The last texture stays in the choice, though,
    // until another is put, so that there is always one to draw.
    bool remove(const std::string& path);
    // One randInt draw over the registered textures; fatal when there are none.
    std::shared_ptr<Texture> random();
    size_t size() const { return byPath.size(); }

private:
    std::map<std::string, std::shared_ptr<Texture>> byPath;
    // The one texture left in byPath is one whose picture has gone.
    bool lastKeptAfterRemoval = false;
};

// The folder the pictures are read from, in the current directory.
inline constexpr const char* pictureDirectory = "img";

// The registry of the process.
extern TextureRegistry& textures;

// textures.loadDirectory("img") with the limits of a window of that size.
void loadTextures(int32_t windowWidth, int32_t windowHeight);
std::shared_ptr<Texture> randomTexture();
