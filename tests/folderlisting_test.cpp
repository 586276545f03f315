// The pictures of a folder of any size: taken into the registry as they
// finish, logged in listing order, and held within a texture budget that
// lets go of textures and decodes their pictures again ahead of their turn.
#include "folderlisting.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imgfixture.h"
#include "log.h"
#include "myio.h"
#include "mymath.h"
#include "picturefile.h"
#include "program.h"
#include "rand.h"
#include "texture.h"

namespace {

using namespace std::chrono_literals;

const PictureLimits windowLimits = {1024, int64_t{64} << 20};
// A 4 x 4 picture makes a texture of 64 bytes.
const size_t smallTexture = 4 * 4 * 4;

// The texture's first texel: every test picture is of one colour.
int colourOf(Texture& texture) {
    texture.bind();
    std::array<uint8_t, 4 * 4 * 3> texels{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texels[0] << 16 | texels[1] << 8 | texels[2];
}

std::vector<std::string> listingOrder() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator("img")) {
        paths.push_back("img/" + entry.path().filename().string());
    }
    return paths;
}

// A decode held until letGo(): the load function decodes every path but the
// held one at once.
class HeldDecode {
public:
    explicit HeldDecode(std::string held) : held(std::move(held)) {}
    PictureLoader::LoadFunction load() {
        return [this](const std::string& path) {
            if (path == held) {
                released.wait();
            }
            return loadPicture(path, windowLimits);
        };
    }
    void letGo() {
        if (!done) {
            promise.set_value();
            done = true;
        }
    }

private:
    std::string held;
    std::promise<void> promise;
    std::shared_future<void> released = promise.get_future().share();
    bool done = false;
};

// The listing of img/ with its first entry's decode held, after loading for
// 100 ms: the pictures after the first are in by then. It lets the decode go
// before the listing ends however a test ends, or the listing's workers
// would never end.
struct ListingWithHeldFirstEntry {
    ListingWithHeldFirstEntry()
        : paths(listingOrder()),
          firstDecode(paths[0]),
          listing("img", windowLimits.largestSide, firstDecode.load()) {
        listing.loadUntil(registry, std::chrono::steady_clock::now() + 100ms);
    }
    ~ListingWithHeldFirstEntry() { firstDecode.letGo(); }

    const std::vector<std::string> paths;
    HeldDecode firstDecode;
    TextureRegistry registry;
    FolderListing listing;
};

class FolderListingTest : public ImgFixture {
protected:
    FolderListingTest() : savedRand(globalRand()) { globalRand().setSeed(19); }
    ~FolderListingTest() override { globalRand() = savedRand; }

    // Pictures of distinct colours, by path.
    std::map<std::string, int> savePictures(int count) {
        std::map<std::string, int> colours;
        for (int n = 0; n < count; ++n) {
            const std::string path = "img/p" + std::to_string(n) + ".bmp";
            const Rgb colour = {static_cast<uint8_t>(40 * n + 10), 100, 200};
            saveSolid(path, colour);
            colours[path] = colour.r << 16 | colour.g << 8 | colour.b;
        }
        return colours;
    }

    // What the workers of the running program do between two picture
    // changes: decode the picture chosen ahead.
    static void decodeAhead(TextureRegistry& registry) {
        while (const std::optional<std::string> path = registry.pictureToDecode()) {
            registry.restore(*path, loadPicture(*path, windowLimits));
        }
    }

    Rand savedRand;
};

// The loop starts without the slow first entry; its lines, and those of
// every entry after it, wait for it, so the log stays in listing order.
TEST_F(FolderListingTest, ASlowFirstEntryHoldsBackNeitherThePicturesNorTheLogOrder) {
    savePictures(3);
    ListingWithHeldFirstEntry held;
    auto& [paths, slow, registry, listing] = held;
    EXPECT_GE(registry.size(), 1u);
    EXPECT_FALSE(listing.done());
    EXPECT_EQ(readWholeFile("out.txt"), "") << "a line before the first entry's own";

    slow.letGo();
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!listing.done() && std::chrono::steady_clock::now() < giveUp) {
        if (std::optional<PictureLoader::Loaded> loaded = listing.takeFinished()) {
            listing.join(*loaded, registry);
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(listing.done());
    EXPECT_EQ(registry.size(), 3u);
    std::string expected;
    for (const std::string& path : paths) {
        expected += "[INFO] " + path + ": loading texture\r\n";
    }
    EXPECT_EQ(readWholeFile("out.txt"), expected);
}

// The first entry, still decoding, is reported on by the folder (written
// again, say): it is dropped unlogged, and the lines of the entries after
// it, which waited for its own, come at once.
TEST_F(FolderListingTest, AnEntryReportedOnWhileItLoadsLetsTheLinesAfterItThrough) {
    savePictures(2);
    ListingWithHeldFirstEntry held;
    auto& [paths, slow, registry, listing] = held;
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(readWholeFile("out.txt"), "");

    listing.superseded(paths[0]);
    EXPECT_TRUE(listing.done());
    EXPECT_EQ(readWholeFile("out.txt"), "[INFO] " + paths[1] + ": loading texture\r\n");
    slow.letGo();
    // Its decode, finished now, joins nothing.
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    std::optional<PictureLoader::Loaded> late;
    while (!late && std::chrono::steady_clock::now() < giveUp) {
        late = listing.takeFinished();
    }
    ASSERT_TRUE(late);
    EXPECT_FALSE(listing.wanted(*late));
    listing.join(*late, registry);
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(countOf(readWholeFile("out.txt"), "loading texture"), 1u);
}

// Start-up waits for a folder that will be in within the wait, at the pace
// of its pictures so far, and for no other: with 60 pictures of 200 ms on
// two workers, six seconds, the first frame waits for the first pictures
// only, not for the wait of 1.5 s.
TEST_F(FolderListingTest, StartUpWaitsOnlyForAFolderThatLoadsWithinTheWait) {
    struct Case {
        int pictures;
        std::chrono::milliseconds decode;
        bool allIn;
    };
    for (const Case& c : {Case{12, 5ms, true}, Case{60, 200ms, false}}) {
        SCOPED_TRACE(std::to_string(c.pictures) + " pictures");
        std::filesystem::remove_all("img");
        std::filesystem::create_directory("img");
        savePictures(c.pictures);
        TextureRegistry registry;
        FolderListing listing("img", windowLimits.largestSide, [&](const std::string& path) {
            std::this_thread::sleep_for(c.decode);
            return loadPicture(path, windowLimits);
        });
        listing.loadUntil(registry, std::chrono::steady_clock::now() + 1500ms);
        EXPECT_EQ(listing.done(), c.allIn);
        if (c.allIn) {
            EXPECT_EQ(registry.size(), static_cast<size_t>(c.pictures));
        } else {
            EXPECT_GE(registry.size(), 1u);
            EXPECT_LE(registry.size(), 6u) << "waited for pictures past the first ones";
        }
    }
}

// Six pictures, room for three textures: the choice stays every picture,
// each is shown in turn, never more than the budget is held, and a picture
// let go is decoded again, ahead of its turn.
TEST_F(FolderListingTest, ABudgetOfAFewTexturesShowsEveryPictureInTurn) {
    const std::map<std::string, int> colours = savePictures(6);
    const size_t budget = 3 * smallTexture;
    TextureRegistry registry(budget);
    registry.setLimits(windowLimits);
    loadFolder(registry, "img", windowLimits);
    ASSERT_EQ(registry.size(), 6u);
    EXPECT_EQ(registry.heldBytes(), budget);

    // Kept alive, so that a texture made again is a new object.
    std::map<int, std::vector<std::shared_ptr<Texture>>> shown;
    for (int change = 0; change < 100; ++change) {
        decodeAhead(registry);
        EXPECT_LE(registry.heldBytes(), budget);
        const std::shared_ptr<Texture> texture = registry.random();
        ASSERT_NE(texture, nullptr);
        shown[colourOf(*texture)].push_back(texture);
        EXPECT_LE(registry.heldBytes(), budget);
    }
    EXPECT_EQ(shown.size(), colours.size());
    bool madeAgain = false;
    for (const auto& [colour, textures] : shown) {
        madeAgain = madeAgain || textures.front() != textures.back();
    }
    EXPECT_TRUE(madeAgain) << "no picture was let go and shown again";
    EXPECT_EQ(countOf(readWholeFile("out.txt"), "loading texture"), 6u)
        << "decoding again is quiet";
}

// A picture damaged on disk after its first load: decoded again, it gets
// its warning and leaves the choice, and another is ready in its place.
TEST_F(FolderListingTest, APictureDamagedAfterItsFirstLoadLeavesTheChoice) {
    const std::map<std::string, int> colours = savePictures(4);
    TextureRegistry registry(2 * smallTexture);
    registry.setLimits(windowLimits);
    loadFolder(registry, "img", windowLimits);
    const std::string damaged = "img/p3.bmp";
    scratch.write(damaged, "no picture any more");

    size_t shownAfterWarning = 0;
    for (int change = 0; change < 100; ++change) {
        decodeAhead(registry);
        const bool warned = countOf(readWholeFile("out.txt"), "[WARN]") > 0;
        const std::shared_ptr<Texture> texture = registry.random();
        ASSERT_NE(texture, nullptr);
        if (warned && colourOf(*texture) == colours.at(damaged)) {
            ++shownAfterWarning;
        }
    }
    const std::string log = readWholeFile("out.txt");
    EXPECT_EQ(countOf(log, "[WARN] " + damaged + ": skipped: "), 1u) << log;
    EXPECT_EQ(countOf(log, "[WARN]"), 1u) << log;
    EXPECT_EQ(registry.size(), 3u);
    EXPECT_EQ(shownAfterWarning, 0u);
}

}  // namespace
