// texture: the pictures of the directory "img" as OpenGL textures, loaded
// once at start-up into one registry keyed by path ("img/<entry name>").
//
// A Texture owns one GL texture object. Every texture has power-of-two
// sides: the picture sits in its corner at texture coordinates (0, 0), black
// fills the rest, and texCoords() tells the rectangle (minS, minT, maxS,
// maxT) the picture covers; t = 0 is the picture's top row. Pixels whose raw
// value is 0 come out black (in a paletted picture: palette index 0, whatever
// its colour); the alpha channel is dropped.
//
// Edge cases:
// - An entry of "img" that is not a regular file (a directory, a FIFO, a
//   socket, a broken link) is skipped with a warning without being opened,
//   so a FIFO cannot block start-up; "." and ".." are skipped silently.
// - Pictures are PNG, JPEG or BMP files, known by their signature. Any
//   other file is skipped with a warning unread: SDL_image's loaders of the
//   other kinds (GIF, XPM, PCX, TGA, ...) crash or hang on some damaged
//   files.
// - A file the picture loader cannot read is skipped with a warning that
//   gives the loader's reason; the others still load. A file cut short is
//   one of these: it never keeps the loader reading.
// - loadTextures() that ends with no texture at all (no "img", an empty one,
//   nothing readable in it) is a fatal error "img: no picture could be
//   loaded", rather than a failure at the first ready-go object.
// - A picture whose power-of-two texture would exceed GL_MAX_TEXTURE_SIZE,
//   or 8192 (the widest power of two an SDL 1.2 RGBA surface can hold), is
//   halved (box-averaged) until it fits, with a warning giving both sizes;
//   texCoords() then describe what was uploaded.
// - A picture wider or taller than 16383 pixels is skipped with a warning:
//   SDL 1.2 cannot make an RGBA copy of it.
// - A software surface that cannot be made is fatal: "cannot load texture".
// - The process-wide registry `textures` is never destroyed, so no texture
//   is deleted after the GL context has gone at process exit. A registry of
//   one's own deletes its textures when it goes, and must go while the GL
//   context that made them is still current.
//
// Every operation needs the GL context current on the calling thread.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class Texture {
public:
    // Logs "<path>: loading texture", decodes the picture and uploads it.
    // Throws UnreadablePicture when the loader cannot read the file.
    explicit Texture(const std::string& path);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The smallest power of two that is at least n; 1 for every n up to 1.
    // Above 2^30 no such power fits 32 bits: the result stays 2^30.
    virtual int32_t powerOfTwo(int32_t n);
    virtual ~Texture();
    virtual void bind();
    // minS, minT, maxS, maxT.
    virtual std::span<const float, 4> texCoords() const;
    // Deletes the GL texture; a second call (or one on a texture that never
    // made one) deletes nothing.
    virtual void release();

    // Copies the picture into a power-of-two RGBA surface and uploads it as
    // this texture, which is left bound. `name` only labels log lines.
    // Throws UnreadablePicture for a side above 16383 pixels.
    void createFromSurface(SDL_Surface* surface, const std::string& name);

    // What createFromSurface uploads, made without GL: the picture in the
    // corner of a new RGBA surface whose power-of-two sides are at most
    // largestSide (at least 1), halved first when it would not fit; sets
    // texCoords() to the part the picture covers. Throws UnreadablePicture
    // as createFromSurface does.
    OwnedSurface powerOfTwoSurface(SDL_Surface* surface, int largestSide, const std::string& name);

protected:
    // A texture with no GL texture yet and the whole of it in use, for kinds
    // of texture that make their picture some other way.
    Texture() = default;

private:
    void uploadDirectly(SDL_Surface* picture, unsigned int format);

    uint32_t id = 0;
    std::array<float, 4> coords = {0, 0, 1, 1};
};

// The picture loader's refusal of a file, with its reason.
class UnreadablePicture : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes the bytes of a PNG, JPEG or BMP picture with SDL_image, known by
// its signature whatever the file is called. Any other kind is refused
// unread, as SDL_image's loaders for them crash or hang on some damaged
// files. Data that ends too early is an error of the loader, never more
// reading; a picture without pixels, or in a pixel format that SDL cannot
// copy from, is refused. Throws UnreadablePicture with the reason.
OwnedSurface decodePicture(const std::string& bytes);

// The textures the ready-go objects choose from, in the order of their paths.
// The registry shares each texture with the objects that show it: one taken
// out of the registry is deleted when the last object showing it goes, so
// the picture on screen finishes its life.
class TextureRegistry {
public:
    // Loads every entry of the directory as "<directory>/<name>", in listing
    // order. Ends with a fatal error when the registry is still empty.
    void loadDirectory(const std::string& directory);
    // The texture registered for the path, loaded first when it is not yet
    // registered; nullptr (after a warning) when the path holds no readable
    // picture.
    Texture* get(const std::string& path);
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

// The registry of the process.
extern TextureRegistry& textures;

// textures.loadDirectory("img").
void loadTextures();
Texture* getTexture(const std::string& path);
std::shared_ptr<Texture> randomTexture();
