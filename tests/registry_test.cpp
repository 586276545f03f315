// The texture registry as pictures come and go while the program runs, with
// stand-in textures that hold no GL texture, so no window is needed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "log.h"
#include "mymath.h"
#include "rand.h"
#include "readygo.h"
#include "scratch.h"
#include "texture.h"

namespace {

class StandIn : public Texture {
public:
    StandIn() = default;
    void bind() override {}
};

const ReadyGoLook look = {spinWarp, true};

// Every texture that draws can return, over many draws.
std::set<Texture*> drawable(TextureRegistry& registry) {
    std::set<Texture*> seen;
    for (int draw = 0; draw < 200; ++draw) {
        seen.insert(registry.random().get());
    }
    return seen;
}

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() : savedRand(globalRand()) {}
    ~RegistryTest() override { globalRand() = savedRand; }

    // A stand-in registered under the path. The test keeps a weak
    // reference to it, to see when it is freed.
    std::shared_ptr<Texture> put(const std::string& path) {
        auto texture = std::make_shared<StandIn>();
        made[path] = texture;
        registry.put(path, texture);
        return texture;
    }
    bool freed(const std::string& path) const { return made.at(path).expired(); }

    TextureRegistry registry;
    std::map<std::string, std::weak_ptr<Texture>> made;
    Rand savedRand;
};

// One randInt draw over the count, mapped onto the paths in their order,
// whatever order they were registered in.
TEST_F(RegistryTest, EachDrawIsOneRandIntOverThePathsInOrder) {
    Texture* c = put("img/c.png").get();
    Texture* a = put("img/a.png").get();
    Texture* b = put("img/b.png").get();
    const std::vector<Texture*> byPath = {a, b, c};
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        globalRand().setSeed(seed);
        Rand expected = globalRand();
        const int32_t index = expected.nextInt(3);
        EXPECT_EQ(registry.random().get(), byPath[static_cast<size_t>(index)]) << "seed " << seed;
        EXPECT_EQ(globalRand().nextUint32(), expected.nextUint32()) << "seed " << seed;
    }
}

TEST_F(RegistryTest, ARemovedPictureLeavesTheChoiceAtOnceAndAReplacedOneIsSwapped) {
    Texture* a = put("img/a.png").get();
    put("img/b.png");
    Texture* c = put("img/c.png").get();
    EXPECT_TRUE(registry.remove("img/b.png"));
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(drawable(registry), (std::set<Texture*>{a, c}));
    EXPECT_TRUE(freed("img/b.png"));

    const std::weak_ptr<Texture> oldA = made["img/a.png"];
    Texture* newA = put("img/a.png").get();
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(drawable(registry), (std::set<Texture*>{newA, c}));
    EXPECT_TRUE(oldA.expired());

    EXPECT_FALSE(registry.remove("img/b.png"));
    EXPECT_FALSE(registry.remove("img/never.png"));
    EXPECT_EQ(registry.size(), 2u);
}

// The picture on screen finishes its life: its texture goes with the last
// object that shows it, not with its place in the registry.
TEST_F(RegistryTest, ATextureTakenOutIsFreedWhenNoObjectShowsItAnyMore) {
    std::shared_ptr<Texture> a = put("img/a.png");
    std::shared_ptr<Texture> b = put("img/b.png");
    put("img/c.png");
    auto showingA = std::make_unique<ReadyGo>(std::move(a), look, makeVector(10, 10, -200),
                                              makeVector(0, 0, 0));
    auto showingB = std::make_unique<ReadyGo>(std::move(b), look, makeVector(10, 10, -200),
                                              makeVector(0, 0, 0));
    registry.remove("img/a.png");
    registry.put("img/b.png", std::make_shared<StandIn>());
    registry.remove("img/c.png");
    EXPECT_FALSE(freed("img/a.png"));
    EXPECT_FALSE(freed("img/b.png"));
    EXPECT_TRUE(freed("img/c.png")) << "shown by no object";

    showingA->move();
    showingA.reset();
    EXPECT_TRUE(freed("img/a.png"));
    showingB->draw();
    EXPECT_FALSE(freed("img/b.png"));
    showingB.reset();
    EXPECT_TRUE(freed("img/b.png"));
}

// The screen never goes empty because the folder did: the last picture
// stays in the choice until another one arrives.
TEST_F(RegistryTest, TheLastPictureStaysUntilANewOneArrives) {
    put("img/a.png");
    Texture* b = put("img/b.png").get();
    EXPECT_TRUE(registry.remove("img/a.png"));
    EXPECT_TRUE(registry.remove("img/b.png"));
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(drawable(registry), std::set<Texture*>{b});
    EXPECT_FALSE(registry.remove("img/b.png")) << "already gone from the folder";

    Texture* c = put("img/c.png").get();
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(drawable(registry), std::set<Texture*>{c});
    EXPECT_TRUE(freed("img/b.png"));

    // It is the last one again: a picture that comes back under the kept
    // one's name is as new.
    EXPECT_TRUE(registry.remove("img/c.png"));
    Texture* newC = put("img/c.png").get();
    EXPECT_EQ(drawable(registry), std::set<Texture*>{newC});
    EXPECT_TRUE(registry.remove("img/c.png"));
}

// A file written again that holds no usable picture any more: its old
// picture leaves the choice, with the usual lines.
TEST_F(RegistryTest, APictureThatNoLongerLoadsLeavesTheChoice) {
    ScratchDir scratch;
    Log::open();
    put("img/a.png");
    Texture* b = put("img/b.png").get();
    EXPECT_EQ(registry.add("img/a.png", PictureResult(std::string("damaged")), 1024), nullptr);
    EXPECT_EQ(drawable(registry), std::set<Texture*>{b});
    EXPECT_TRUE(freed("img/a.png"));
    EXPECT_EQ(scratch.read("out.txt"),
              "[INFO] img/a.png: loading texture\r\n[WARN] img/a.png: skipped: damaged\r\n");
}

}  // namespace
