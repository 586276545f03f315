/*
 * Makes GL textures from decoded pictures, either whole or a strip of rows at a time, and keeps a
 * byte-budgeted set of them keyed by path for random choice. Each registry entry counts as without
 * texture from its creation until hold gives it one, so withoutTexture, held and recency change
 * together through hold, letGo and erase. A draw indexes byIndex, which is rebuilt lazily from
 * byPath. While any entry lacks a texture, one path is chosen ahead so it can be decoded before it
 * is needed. makeRoom lets go of the least recently shown textures, sparing the one being
 * restored, the one chosen ahead and the one last shown.
 */
#include "texture.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <variant>

#include "host.h"
#include "log.h"
#include "myio.h"
#include "mymath.h"

namespace {

std::string sizeText(int width, int height) {
    return intToString(width) + "x" + intToString(height);
}

}  // namespace

Texture::Texture(const TextureImage& image) : Texture(image, image.height) {}

Texture::Texture(const TextureImage& image, int rows) : coords(image.texCoords()) {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Internal format 3: red, green and blue only; the pictures draw opaque.
    // A whole image goes up in the one call; otherwise the storage is made
    // empty and filled row by row.
    const bool whole = rows >= image.height;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With a null data pointer GL only reserves width × height texels, and their contents stay
    // undefined until fillRows writes them.
    glTexImage2D(GL_TEXTURE_2D, 0, rgbInternalFormat(3), image.width, image.height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, whole ? image.rgb.data() : nullptr);
    // 4 is GL's default unpack alignment, and it is restored for any other upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // When rows is zero or less, nothing is uploaded here and every row is left to later fillRows
    // calls.
    if (!whole && rows > 0) {
        fillRows(image, 0, rows);
    }
}

int Texture::fillRows(const TextureImage& image, int first, int count) {
    // end is clamped to the height, so a strip running past the bottom stops there. For example,
    // height 300, first 256 and count 128 upload rows 256 to 299 and return 300.
    const int end = std::min(image.height, first + count);
    if (first >= end) {
        // With no rows left there is no GL call, not even a bind, and the caller's row is returned
        // unchanged.
        return first;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    // The image's rows are packed, not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The source starts first × width × 3 bytes in, computed in size_t: width 1000 and first 131
    // give 393000.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, image.width, end - first, GL_RGB, GL_UNSIGNED_BYTE,
                    image.rgb.data() + static_cast<size_t>(first) * image.width * 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return end;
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

// The first strip goes up in the constructor through Texture(image, rows). An image with no more
// rows than a strip is uploaded whole there, and nextRow equals its height at once.
TextureStrips::TextureStrips(const TextureImage& image)
    : texture_(std::make_shared<Texture>(image, rowsPerStrip(image))),
      nextRow(std::min(image.height, rowsPerStrip(image))) {}

bool TextureStrips::step(const TextureImage& image) {
    // fillRows returns the row after the strip, or nextRow unchanged once the bottom is reached,
    // so extra steps do nothing.
    nextRow = texture_->fillRows(image, nextRow, rowsPerStrip(image));
    return whole(image);
}

int TextureStrips::rowsPerStrip(const TextureImage& image) {
    // Strips hold whole rows only. Width 1024 gives 131072 / 1024 = 128 rows, a width above 131072
    // gives 0, which is raised to 1, and width 0 is divided as 1.
    return std::max(1, stripTexels / std::max(1, image.width));
}

PictureLimits textureLimits(int32_t windowWidth, int32_t windowHeight) {
    GLint largestGlSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestGlSide);
    PictureLimits limits;
    // Only largestSide is set; every other limit keeps the value PictureLimits starts with.
    limits.largestSide = largestTextureSide(windowWidth, windowHeight, largestGlSide);
    return limits;
}

size_t textureBytes(const TextureImage& image) {
    // Four bytes a texel, though only RGB is uploaded: 1024 × 1024 counts 4 MiB, so the default 8
    // MiB budget holds two.
    return static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

TextureRegistry::TextureRegistry(size_t budgetBytes) : budget(budgetBytes) {}

std::shared_ptr<Texture> TextureRegistry::get(const std::string& path,
                                              const PictureLimits& limits) {
    if (!byPath.contains(path)) {
        return add(path, loadPicture(path, limits), limits.largestSide);
    }
    // Known already, its texture let go for the budget: decoded again, and
    // held in place of the least recently shown.
    if (awaitsTexture(path)) {
        restore(path, loadPicture(path, limits));
    }
    // The entry is looked up again because restore erases it when the picture is refused, and
    // nullptr is then returned.
    const auto found = byPath.find(path);
    return found != byPath.end() ? found->second.texture : nullptr;
}

void logLoading(const std::string& path, const PictureResult& picture, int largestSide) {
    Log::info(path + ": loading texture");
    if (const auto* refusal = std::get_if<std::string>(&picture)) {
        Log::warn(path + ": skipped: " + *refusal);
        return;
    }
    const TextureImage& image = std::get<TextureImage>(picture);
    if (image.reduced()) {
        Log::info(path + ": picture of " + sizeText(image.fileWidth, image.fileHeight) +
                  " reduced to " + sizeText(image.usedWidth, image.usedHeight) +
                  " (largest texture side " + intToString(largestSide) + ")");
    }
}

std::shared_ptr<Texture> TextureRegistry::add(const std::string& path, const PictureResult& picture,
                                              int largestSide, std::shared_ptr<Texture> made) {
    logLoading(path, picture, largestSide);
    return admit(path, picture, std::move(made));
}

std::shared_ptr<Texture> TextureRegistry::admit(const std::string& path,
                                                const PictureResult& picture,
                                                std::shared_ptr<Texture> made) {
    // A refusal also drops any entry an earlier load left under the path; remove changes nothing
    // when there is none.
    if (std::holds_alternative<std::string>(picture)) {
        remove(path);
        return nullptr;
    }
    const TextureImage& image = std::get<TextureImage>(picture);
    const size_t bytes = textureBytes(image);
    // Over budget, the entry still records its byte size, so a later restore can decode it; a
    // texture passed as `made` is not kept.
    if (!wouldHold(path, image)) {
        place(path, nullptr, bytes);
        return nullptr;
    }
    auto texture = made ? std::move(made) : std::make_shared<Texture>(image);
    place(path, texture, bytes);
    return texture;
}

bool TextureRegistry::wouldHold(const std::string& path, const TextureImage& image) const {
    const auto before = byPath.find(path);
    // The texture already under this path is replaced, so its bytes do not count. For example,
    // with 6 MiB held, 4 MiB of it under this path, a new 4 MiB image gives 6 − 4 + 4 = 6 ≤ 8.
    const size_t freed =
        before != byPath.end() && before->second.texture ? before->second.bytes : 0;
    return held - freed + textureBytes(image) <= budget;
}

void TextureRegistry::put(const std::string& path, std::shared_ptr<Texture> texture, size_t bytes) {
    // Unlike admit, this stores the texture without checking the budget.
    place(path, std::move(texture), bytes);
}

void TextureRegistry::place(const std::string& path, std::shared_ptr<Texture> texture,
                            size_t bytes) {
    // This runs before the erase, so a last picture kept under another path leaves the choice
    // first.
    forgetTheOneKept();
    if (const auto before = byPath.find(path); before != byPath.end()) {
        erase(before);
    }
    Entry& entry = byPath[path];
    entry.bytes = bytes;
    // The entry counts as textureless now, and hold takes the count back when there is a texture,
    // so withoutTexture stays equal to the number of entries without one.
    ++withoutTexture;
    byIndexStale = true;
    if (texture) {
        hold(entry, path, std::move(texture));
    }
    // A new textureless entry may be the first reason to choose a picture ahead.
    chooseAheadWhenNeeded();
}

void TextureRegistry::forgetTheOneKept() {
    if (!lastKeptAfterRemoval) {
        return;
    }
    // Erases every entry, normally only the single kept one; erase also clears held, recency and
    // chosenAhead for it.
    while (!byPath.empty()) {
        erase(byPath.begin());
    }
    lastKeptAfterRemoval = false;
}

void TextureRegistry::hold(Entry& entry, const std::string& path,
                           std::shared_ptr<Texture> texture) {
    entry.texture = std::move(texture);
    // Appended at the end as the most recently shown. List nodes never move, so this iterator
    // stays valid until letGo erases it.
    entry.shown = recency.insert(recency.end(), path);
    held += entry.bytes;
    --withoutTexture;
}

void TextureRegistry::letGo(Entry& entry) {
    entry.texture.reset();
    recency.erase(entry.shown);
    held -= entry.bytes;
    ++withoutTexture;
}

void TextureRegistry::erase(Entries::iterator entry) {
    if (entry->second.texture) {
        letGo(entry->second);
    }
    // After letGo the entry counts as textureless, so one decrement removes it from the count
    // whether or not it had a texture.
    --withoutTexture;
    // chosenAhead must always name an entry in byPath, because pictureToDecode and random look it
    // up without checking the result.
    if (chosenAhead == entry->first) {
        chosenAhead.reset();
    }
    byPath.erase(entry);
    byIndexStale = true;
}

void TextureRegistry::list(const std::string& path) {
    if (byPath.contains(path)) {
        return;
    }
    forgetTheOneKept();
    // operator[] makes an entry with no texture and 0 bytes; logged false defers its loading lines
    // to its first decode.
    byPath[path].logged = false;
    ++withoutTexture;
    byIndexStale = true;
}

size_t TextureRegistry::removeUnder(const std::string& folder) {
    // The slash keeps "img/ab/x" out of "img/a". Map order puts every path with the prefix in one
    // run starting at lower_bound.
    const std::string prefix = folder + "/";
    // The paths are copied out first because remove erases map entries, which would invalidate the
    // loop's iterator.
    std::vector<std::string> under;
    for (auto entry = byPath.lower_bound(prefix);
         entry != byPath.end() && entry->first.starts_with(prefix); ++entry) {
        under.push_back(entry->first);
    }
    return static_cast<size_t>(std::count_if(
        under.begin(), under.end(), [this](const std::string& path) { return remove(path); }));
}

void TextureRegistry::touch(Entry& entry) {
    // splice moves the node to the end without invalidating the entry's iterator; the entry must
    // hold a texture.
    recency.splice(recency.end(), recency, entry.shown);
}

bool TextureRegistry::remove(const std::string& path) {
    const auto found = byPath.find(path);
    // Once the last picture is kept, nothing more is removed until a new one is placed or listed.
    if (found == byPath.end() || lastKeptAfterRemoval) {
        return false;
    }
    if (byPath.size() > 1) {
        erase(found);
        chooseAheadWhenNeeded();
        return true;
    }
    // The last picture has gone: the screen keeps one to draw, the one left
    // when it has its texture, else the one shown last.
    if (!found->second.texture && lastShown) {
        erase(found);
        Entry& entry = byPath[lastShownPath];
        entry.bytes = lastShownBytes;
        ++withoutTexture;
        hold(entry, lastShownPath, lastShown);
    }
    lastKeptAfterRemoval = true;
    return true;
}

std::shared_ptr<Texture> TextureRegistry::random() {
    for (;;) {
        if (byPath.empty()) {
            Log::error("no texture to draw: no picture was loaded");
        }
        // chosenAhead is cleared before the decode, so the draw at the end of the loop picks a
        // fresh next picture.
        const std::string path = chosenAhead ? *chosenAhead : drawPath();
        chosenAhead.reset();
        // The path is always present: chosenAhead is cleared when its entry goes, and drawPath
        // draws only from byPath.
        if (!byPath.find(path)->second.texture) {
            restore(path, loadPicture(path, limits_));
        }
        // Looked up again because a refused picture was erased or removed, and the loop then draws
        // another. When it was the last one and nothing had been shown, byPath is empty on the
        // next pass.
        const auto found = byPath.find(path);
        if (found == byPath.end() || !found->second.texture) {
            continue;
        }
        // Recorded as last shown so that remove can keep it on screen and makeRoom never lets it
        // go.
        touch(found->second);
        lastShownPath = path;
        lastShown = found->second.texture;
        lastShownBytes = found->second.bytes;
        chooseAheadWhenNeeded();
        return lastShown;
    }
}

bool TextureRegistry::decodeAheadNow() {
    for (;;) {
        // Each pass may pick a new path, since a refused picture clears chosenAhead through erase.
        chooseAheadWhenNeeded();
        if (byPath.empty()) {
            return false;
        }
        const std::optional<std::string> path = pictureToDecode();
        // Either every picture has its texture, so nothing is chosen ahead, or the one chosen
        // already has its texture.
        if (!path) {
            return true;
        }
        restore(*path, loadPicture(*path, limits_));
    }
}

std::optional<std::string> TextureRegistry::pictureToDecode() const {
    if (chosenAhead && !byPath.find(*chosenAhead)->second.texture) {
        return chosenAhead;
    }
    return std::nullopt;
}

void TextureRegistry::restore(const std::string& path, const PictureResult& picture,
                              std::shared_ptr<Texture> made) {
    if (!awaitsTexture(path)) {
        return;
    }
    const auto found = byPath.find(path);
    // A listed picture gets its full loading lines on its first decode; after that only a refusal
    // is logged again.
    if (!found->second.logged) {
        logLoading(path, picture, limits_.largestSide);
        found->second.logged = true;
    } else if (const auto* refusal = std::get_if<std::string>(&picture)) {
        Log::warn(path + ": skipped: " + *refusal);
    }
    if (std::holds_alternative<std::string>(picture)) {
        // Nothing shown yet and nothing else left: no picture to keep.
        if ((byPath.size() == 1 && !lastShown) || !remove(path)) {
            erase(found);
        }
        return;
    }
    const TextureImage& image = std::get<TextureImage>(picture);
    // bytes is set before makeRoom so that the room made covers this picture.
    found->second.bytes = textureBytes(image);
    // makeRoom may stop still over budget when only spared textures are left, and hold then goes
    // beyond the budget.
    makeRoom(found->second.bytes, path);
    hold(found->second, path, made ? std::move(made) : std::make_shared<Texture>(image));
}

bool TextureRegistry::awaitsTexture(const std::string& path) const {
    const auto found = byPath.find(path);
    return found != byPath.end() && !found->second.texture;
}

void TextureRegistry::makeRoom(size_t bytes, const std::string& keep) {
    auto victim = recency.begin();
    while (held + bytes > budget && victim != recency.end()) {
        // The iterator advances before letGo erases the node it pointed at, and path is not used
        // after that erase.
        const std::string& path = *victim++;
        // Three textures are spared: the picture being restored, the one chosen ahead and the one
        // on screen.
        if (path != keep && path != chosenAhead && path != lastShownPath) {
            letGo(byPath.find(path)->second);
        }
    }
}

void TextureRegistry::chooseAheadWhenNeeded() {
    // When every picture has a texture nothing is chosen ahead, since nothing would need decoding.
    if (withoutTexture > 0 && !chosenAhead && !byPath.empty()) {
        chosenAhead = drawPath();
        // A chosen picture that already has a texture is moved to most recent, so it is let go
        // last.
        if (Entry& entry = byPath.find(*chosenAhead)->second; entry.texture) {
            touch(entry);
        }
    }
}

std::string TextureRegistry::drawPath() {
    // byIndex is rebuilt in path order only after an insert or erase, at the cost of one pass over
    // byPath; otherwise each draw is a single index.
    if (byIndexStale) {
        byIndex.clear();
        for (auto entry = byPath.begin(); entry != byPath.end(); ++entry) {
            byIndex.push_back(entry);
        }
        byIndexStale = false;
    }
    // The callers test for an empty byPath before drawing.
    const int32_t index = randInt(static_cast<int32_t>(byPath.size()));
    return byIndex[static_cast<size_t>(index)]->first;
}

// Never destroyed: the textures outlive SDL_Quit at process exit, when
// deleting them would call GL without a context.
TextureRegistry& textures = *new TextureRegistry;

std::shared_ptr<Texture> randomTexture() {
    return textures.random();
}
