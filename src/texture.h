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
// The registry makes the textures of pictures decoded on worker threads
// (folderlisting.h, livepictures.h), on the thread that holds the GL context.
// For each entry loaded it logs "<path>: loading texture", then:
// - for a picture reduced to fit the largest texture side, one line
//   "<path>: picture of WxH reduced to WxH (largest texture side N)";
// - for an entry that holds no usable picture, the warning
//   "<path>: skipped: <reason>", and the entry is left out. Entries that are
//   not regular files (folders, FIFOs) are among them, never opened.
// "." and ".." are passed over silently.
//
// Edge cases:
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
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture.h"

class Texture {
public:
    // Uploads the image as a new GL texture, which is left bound.
    explicit Texture(const TextureImage& image);
    // A new GL texture of the image's size holding only its first `rows`
    // rows, left bound: fillRows uploads the others.
    Texture(const TextureImage& image, int rows);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual ~Texture();
    virtual void bind();
    // minS, minT, maxS, maxT.
    virtual std::span<const float, 4> texCoords() const;
    // Uploads up to `count` rows of the image from row `first` on, into the
    // texture made of it; returns the row after the last one uploaded.
    int fillRows(const TextureImage& image, int first, int count);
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

// A picture's texture made a strip of rows at a time, so that no one pass of
// the frame loop pays for the whole upload: each step, the first one made
// with the texture, uploads at most stripTexels texels (whole rows, one row
// at least). The image handed to every step must be the same.
class TextureStrips {
public:
    static constexpr int stripTexels = 128 * 1024;

    explicit TextureStrips(const TextureImage& image);
    // Uploads the next strip; true once the texture is whole.
    bool step(const TextureImage& image);
    bool whole(const TextureImage& image) const { return nextRow >= image.height; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
    static int rowsPerStrip(const TextureImage& image);

    std::shared_ptr<Texture> texture_;
    int nextRow;
};

// What the pictures of a window of that size may be: textures no larger
// than the window needs and GL_MAX_TEXTURE_SIZE allows.
PictureLimits textureLimits(int32_t windowWidth, int32_t windowHeight);

// Logs "<path>: loading texture" and what became of the picture: the
// reduced line, the skipped warning, or nothing more.
void logLoading(const std::string& path, const PictureResult& picture, int largestSide);

// The bytes a texture of the image takes in the driver: four a texel.
size_t textureBytes(const TextureImage& image);

// How many bytes of textures the program's registry holds at once, whatever
// the folder holds: the picture on screen and the one chosen to come next
// at a 1024 x 768 window's largest texture side (1024 x 1024); the small
// pictures of a demo folder all fit.
inline constexpr size_t defaultTextureBudget = size_t{8} << 20;

// The pictures the ready-go objects choose from, in the order of their paths:
// every picture known to load, each chosen with the same chance. The
// registry holds their textures while they fit in its budget of bytes. A
// picture that loads when the budget is full is remembered without a
// texture (its path, that it loads, its size), and a held texture is let go,
// least recently shown first, to make room for one decoded again. While
// some picture has no texture, the next picture is chosen ahead, when the
// current one is taken, so that its decode runs while the current one
// plays (pictureToDecode, restore).
//
// A picture may also be listed without being decoded (list()): a library
// of thousands of photos is chosen from without being read. Its lines
// ("loading texture", then the reduced line or the skipped warning) are
// logged when it is first decoded, once chosen to come next.
//
// The registry shares each texture with the objects that show it: one taken
// out of the registry, or let go, is deleted when the last object showing it
// goes, so the picture on screen finishes its life. Every operation costs
// at most the logarithm of the number of pictures, but for the first draw
// after pictures joined or left, which costs their number.
class TextureRegistry {
public:
    explicit TextureRegistry(size_t budgetBytes = defaultTextureBudget);
    // The limits random() decodes with when the picture chosen ahead is not
    // back from the workers yet.
    void setLimits(const PictureLimits& limits) { limits_ = limits; }
    // The texture registered for the path, loaded first when it is not yet
    // registered (and logged), or decoded again when it has no texture (as
    // restore does); nullptr (after a warning) when the path holds no usable
    // picture.
    std::shared_ptr<Texture> get(const std::string& path, const PictureLimits& limits);
    // logLoading, then admit. The texture, when the caller has made it of
    // the picture already (see TextureStrips), is `made`; so in admit and
    // restore.
    std::shared_ptr<Texture> add(const std::string& path, const PictureResult& picture,
                                 int largestSide, std::shared_ptr<Texture> made = nullptr);
    // Registers the picture under the path, with its texture while the
    // budget holds it (returned), else remembered without one (nullptr). A
    // refused picture takes the one registered under the path before, if
    // any, out of the choice with remove(): its file holds no usable picture
    // any more.
    std::shared_ptr<Texture> admit(const std::string& path, const PictureResult& picture,
                                   std::shared_ptr<Texture> made = nullptr);
    // Puts the path in the choice without decoding it, unless it is there
    // already; it is decoded, and logged, once chosen.
    void list(const std::string& path);
    // Whether admit would make the image's texture under the path.
    bool wouldHold(const std::string& path, const TextureImage& image) const;
    // Registers the texture, of that many bytes, under the path, in place of
    // the one registered there before. A texture kept only because the last
    // picture had gone leaves the choice now.
    void put(const std::string& path, std::shared_ptr<Texture> texture, size_t bytes = 0);
    // Takes the path's picture out of the choice at once; false when the
    // path has none in it. The last picture stays in the choice, though,
    // until another is put, so that there is always one to draw (the last
    // one shown, when the last left has no texture).
    bool remove(const std::string& path);
    // The picture chosen ahead when there is one, else one randInt draw over
    // the pictures; then, while some picture has no texture, one more draw
    // chooses the next one ahead. The picture taken is decoded on the spot
    // when it has no texture yet (the workers were slower than its life),
    // and one that no longer loads leaves the choice and another is taken.
    // Fatal when there are none.
    std::shared_ptr<Texture> random();
    // Chooses the next picture ahead, when none is, and decodes it now when
    // it has no texture, choosing again while one is refused (logged as
    // restore does): for the first picture of a library, before the first
    // frame. False when no picture is left in the choice.
    bool decodeAheadNow();
    // The picture chosen ahead while it has no texture: the one to decode.
    std::optional<std::string> pictureToDecode() const;
    // A picture decoded again for the choice: its texture is held, letting
    // go of the least recently shown ones to keep within the budget. One
    // listed and never decoded gets its loading lines first. One refused
    // gets the warning "<path>: skipped: <reason>" and leaves the choice,
    // and another is chosen ahead. One that left the choice meanwhile is
    // dropped.
    void restore(const std::string& path, const PictureResult& picture,
                 std::shared_ptr<Texture> made = nullptr);
    // Whether restore would make a texture for the path: it is in the
    // choice, without one.
    bool awaitsTexture(const std::string& path) const;
    size_t size() const { return byPath.size(); }
    // Every path under the folder (paths starting "<folder>/") leaves the
    // choice, as remove() does each.
    // How many left.
    size_t removeUnder(const std::string& folder);
    size_t heldBytes() const { return held; }

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        size_t bytes = 0;
        // Whether its loading lines are written: false while only listed.
        bool logged = true;
        // Its place in `recency` while it has a texture.
        std::list<std::string>::iterator shown;
    };
    using Entries = std::map<std::string, Entry>;

    // The path's entry made anew, with the texture or, when null, without.
    void place(const std::string& path, std::shared_ptr<Texture> texture, size_t bytes);
    // The picture kept after the last file went gives way to the first that
    // arrives.
    void forgetTheOneKept();
    void hold(Entry& entry, const std::string& path, std::shared_ptr<Texture> texture);
    void letGo(Entry& entry);
    void erase(Entries::iterator entry);
    // Marks the path shown now: the last to be let go.
    void touch(Entry& entry);
    void makeRoom(size_t bytes, const std::string& keep);
    void chooseAheadWhenNeeded();
    std::string drawPath();

    size_t budget;
    PictureLimits limits_;
    Entries byPath;
    // The entries in the order of their paths, for a draw to index; made
    // again at the first draw after a change, so that listing a library
    // costs nothing per path.
    std::vector<Entries::iterator> byIndex;
    bool byIndexStale = false;
    // The paths whose textures are held, least recently shown first.
    std::list<std::string> recency;
    size_t held = 0;
    size_t withoutTexture = 0;
    std::optional<std::string> chosenAhead;
    std::string lastShownPath;
    std::shared_ptr<Texture> lastShown;
    size_t lastShownBytes = 0;
    // The one picture left in byPath is one whose file has gone.
    bool lastKeptAfterRemoval = false;
};

// The registry of the process.
extern TextureRegistry& textures;

std::shared_ptr<Texture> randomTexture();
