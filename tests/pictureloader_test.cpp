// The picture loader as a queue, with load functions of the tests' own that
// the tests hold back or let go, and with real pictures that decode at very
// different speeds. No window: the loader never needs GL.
#include "pictureloader.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A picture whose one pixel tells which path it was made for.
TextureImage pictureNumbered(int number) {
    TextureImage image;
    image.width = image.height = image.usedWidth = image.usedHeight = 1;
    image.fileWidth = image.fileHeight = 1;
    image.rgb = {static_cast<uint8_t>(number), 0, 0};
    return image;
}

// Load calls that the test watches and may hold back. Paths are the decimal
// numbers "0", "1", ...; a held path's load waits until it is let go.
class LoadRecorder {
public:
    PictureLoader::LoadFunction function() {
        return [this](const std::string& path) { return load(path); };
    }

    void hold(const std::string& path) {
        const std::lock_guard held(lock);
        heldPaths.insert(path);
    }
    void letGo(const std::string& path) {
        {
            const std::lock_guard held(lock);
            heldPaths.erase(path);
        }
        changed.notify_all();
    }
    // Waits (up to a generous guard time) until `count` loads have finished.
    bool waitForFinished(size_t count) {
        std::unique_lock held(lock);
        return changed.wait_for(held, 10s, [&] { return finished.size() >= count; });
    }
    size_t started() {
        const std::lock_guard held(lock);
        return startedCount;
    }
    std::set<std::string> finishedPaths() {
        const std::lock_guard held(lock);
        return finished;
    }

private:
    PictureResult load(const std::string& path) {
        std::unique_lock held(lock);
        ++startedCount;
        changed.wait(held, [&] { return heldPaths.count(path) == 0; });
        finished.insert(path);
        changed.notify_all();
        if (path == "throws") {
            throw std::bad_alloc();
        }
        if (path == "refused") {
            return std::string("not a picture");
        }
        return pictureNumbered(std::stoi(path));
    }

    std::mutex lock;
    std::condition_variable changed;
    std::set<std::string> heldPaths;
    std::set<std::string> finished;
    size_t startedCount = 0;
};

int numberOf(const PictureLoader::Loaded& loaded) {
    return std::get<TextureImage>(loaded.picture).rgb[0];
}

// The slowest picture comes first: the ones after it, decoded meanwhile,
// wait for it, and a take that does not wait gives nothing until it is done.
TEST(PictureLoaderTest, ResultsComeInTheOrderTheirPathsWereAdded) {
    LoadRecorder recorder;
    recorder.hold("0");
    PictureLoader loader(recorder.function(), 3);
    for (const char* path : {"0", "1", "2"}) {
        loader.add(path);
    }
    ASSERT_TRUE(recorder.waitForFinished(2));
    EXPECT_EQ(recorder.finishedPaths(), (std::set<std::string>{"1", "2"}));
    EXPECT_FALSE(loader.tryTakeNext().has_value());
    EXPECT_EQ(loader.pending(), 3u);

    recorder.letGo("0");
    for (int expected = 0; expected < 3; ++expected) {
        const std::optional<PictureLoader::Loaded> loaded = loader.takeNext();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->path, std::to_string(expected));
        EXPECT_EQ(numberOf(*loaded), expected);
    }
    EXPECT_EQ(loader.pending(), 0u);
    EXPECT_FALSE(loader.takeNext().has_value());
    EXPECT_FALSE(loader.tryTakeNext().has_value());

    // Paths added after everything was taken are decoded as well.
    loader.add("7");
    const std::optional<PictureLoader::Loaded> late = loader.takeNext();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(numberOf(*late), 7);
}

// A refusal is a result like a picture; an exception of the load function
// reaches the taker of its path, and the paths after it still come.
TEST(PictureLoaderTest, RefusalsAndFailuresReachTheTakerInTurn) {
    LoadRecorder recorder;
    PictureLoader loader(recorder.function(), 2);
    for (const char* path : {"refused", "throws", "3"}) {
        loader.add(path);
    }
    const std::optional<PictureLoader::Loaded> refused = loader.takeNext();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(std::get<std::string>(refused->picture), "not a picture");
    EXPECT_THROW(loader.takeNext(), std::bad_alloc);
    const std::optional<PictureLoader::Loaded> after = loader.takeNext();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(numberOf(*after), 3);
}

// Workers decode ahead of the taker only up to the limit, and each take
// lets exactly one more start.
TEST(PictureLoaderTest, WorkersStayAtMostTheAheadLimitBeforeTheTaker) {
    LoadRecorder recorder;
    PictureLoader loader(recorder.function(), 2);
    const size_t limit = loader.aheadLimit();
    ASSERT_GE(limit, 2u);
    const int count = 20;
    for (int n = 0; n < count; ++n) {
        loader.add(std::to_string(n));
    }
    ASSERT_TRUE(recorder.waitForFinished(limit));
    // Time for a worker that would overstep the limit to do so.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.started(), limit);

    ASSERT_TRUE(loader.takeNext().has_value());
    ASSERT_TRUE(recorder.waitForFinished(limit + 1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.started(), limit + 1);

    for (int expected = 1; expected < count; ++expected) {
        const std::optional<PictureLoader::Loaded> loaded = loader.takeNext();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(numberOf(*loaded), expected);
    }
}

// A slow picture holds back neither those behind it nor the places of the
// ahead limit: takeFinished gives each as it finishes, with its place in
// the order of adding, and gives nothing at the deadline.
TEST(PictureLoaderTest, TakeFinishedGivesPicturesAsTheyFinishPastASlowOne) {
    LoadRecorder recorder;
    recorder.hold("0");
    PictureLoader loader(recorder.function(), 2);
    const int count = static_cast<int>(loader.aheadLimit()) + 4;
    for (int n = 0; n < count; ++n) {
        loader.add(std::to_string(n));
    }
    const auto soon = [] { return std::chrono::steady_clock::now() + 5s; };
    for (int expected = 1; expected < count; ++expected) {
        const std::optional<PictureLoader::Loaded> loaded = loader.takeFinished(soon());
        ASSERT_TRUE(loaded.has_value()) << expected;
        EXPECT_EQ(loaded->order, static_cast<size_t>(numberOf(*loaded)));
    }
    EXPECT_FALSE(loader.takeFinished(std::chrono::steady_clock::now() + 20ms).has_value());
    recorder.letGo("0");
    const std::optional<PictureLoader::Loaded> slow = loader.takeFinished(soon());
    ASSERT_TRUE(slow.has_value());
    EXPECT_EQ(slow->order, 0u);
    EXPECT_FALSE(loader.takeFinished(soon()).has_value()) << "every path was taken";
}

// Destroyed with pictures being decoded, decoded and not started: it waits
// for the ones being decoded, starts no other, and leaves no worker behind
// (the sanitized builds would see one that still ran on the freed loader).
TEST(PictureLoaderTest, StopsMidwayWithoutStartingTheRest) {
    LoadRecorder recorder;
    size_t limit = 0;
    std::thread release;
    {
        recorder.hold("1");
        PictureLoader loader(recorder.function(), 2);
        limit = loader.aheadLimit();
        for (int n = 0; n < 30; ++n) {
            loader.add(std::to_string(n));
        }
        ASSERT_TRUE(loader.takeNext().has_value());
        ASSERT_TRUE(recorder.waitForFinished(limit));  // all but the held one
        // Most likely let go while the loader is being destroyed.
        release = std::thread([&] {
            std::this_thread::sleep_for(20ms);
            recorder.letGo("1");
        });
    }
    release.join();
    EXPECT_EQ(recorder.finishedPaths().count("1"), 1u);
    EXPECT_EQ(recorder.started(), limit + 1);
}

// A fresh directory for the test's files, removed with them afterwards.
struct TemporaryDirectory {
    TemporaryDirectory() { std::filesystem::create_directories(path); }
    ~TemporaryDirectory() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pictureloader-test-" + std::to_string(getpid()));
};

// Real pictures: one that takes long to decode, then tiny ones, on as many
// workers as the machine gives; they come in the order added, each its own.
TEST(PictureLoaderTest, RealPicturesOfVerySlowAndFastDecodingComeInOrder) {
    const TemporaryDirectory directory;
    const std::vector<std::pair<std::string, int>> pictures = {{directory.file("big.bmp"), 3000},
                                                               {directory.file("a.bmp"), 1},
                                                               {directory.file("b.bmp"), 2},
                                                               {directory.file("c.bmp"), 3},
                                                               {directory.file("d.bmp"), 4}};
    for (const auto& [path, side] : pictures) {
        SDL_Surface* surface =
            SDL_CreateRGBSurface(SDL_SWSURFACE, side, side, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(SDL_SaveBMP(surface, path.c_str()), 0);
        SDL_FreeSurface(surface);
    }
    PictureLoader loader{PictureLimits{}};
    for (const auto& [path, side] : pictures) {
        loader.add(path);
    }
    loader.add(directory.file("missing.bmp"));
    for (const auto& [path, side] : pictures) {
        const std::optional<PictureLoader::Loaded> loaded = loader.takeNext();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->path, path);
        ASSERT_TRUE(std::holds_alternative<TextureImage>(loaded->picture)) << path;
        EXPECT_EQ(std::get<TextureImage>(loaded->picture).fileWidth, side) << path;
    }
    const std::optional<PictureLoader::Loaded> missing = loader.takeNext();
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(std::holds_alternative<std::string>(missing->picture));
}

// Beside the animation one worker decodes at a time: the next picture
// starts only when the one being decoded is done, taken or not.
TEST(PictureLoaderTest, DecodingOneAtATimeStartsTheNextOnlyWhenOneIsDone) {
    LoadRecorder recorder;
    recorder.hold("0");
    recorder.hold("1");
    PictureLoader loader(recorder.function(), 2);
    loader.decodeOneAtATime();
    for (const char* path : {"0", "1", "2"}) {
        loader.add(path);
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recorder.started(), 1u);
    recorder.letGo("0");
    // No assertion ends the test while a load is held: the workers must end.
    EXPECT_TRUE(recorder.waitForFinished(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recorder.started(), 2u);
    recorder.letGo("1");
    ASSERT_TRUE(recorder.waitForFinished(3));
    for (int expected = 0; expected < 3; ++expected) {
        EXPECT_EQ(numberOf(*loader.takeNext()), expected);
    }
}

}  // namespace
