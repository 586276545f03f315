/*
 * Checks what Log writes to out.txt in a scratch directory: each message is one line tagged with
 * its level and ended by CR LF, its bytes kept as given. The error calls write their line and then
 * throw FatalError. The SDL variants add SDL's current error text after a colon. Opening cuts an
 * older file to nothing, and failing to create or write the file throws.
 */
#include "log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "myio.h"
#include "scratch.h"

using namespace std::string_literals;

namespace {

TEST(LogTest, EachMessageIsOneTaggedCrLfLine) {
    ScratchDir scratch;
    Log::open();
    Log::info("hello world");
    // The s suffix makes a std::string, so the NUL stays inside the message instead of ending it.
    Log::warn("bytes \0 and \t kept"s);
    Log::info("");
    EXPECT_EQ(scratch.read("out.txt"),
              "[INFO] hello world\r\n[WARN] bytes \0 and \t kept\r\n[INFO] \r\n"s);
}

TEST(LogTest, ErrorWritesItsLineThenThrows) {
    ScratchDir scratch;
    Log::open();
    EXPECT_THROW(Log::error("cannot go on"), FatalError);
    EXPECT_EQ(scratch.read("out.txt"), "[ERROR] cannot go on\r\n");
}

TEST(LogTest, SdlMessagesCarrySdlErrorText) {
    ScratchDir scratch;
    Log::open();
    SDL_SetError("%s", "no video");
    EXPECT_THROW(Log::sdlError("cannot create screen"), FatalError);
    // With SDL's error cleared, the warning ends in a colon and a space with nothing after them.
    SDL_ClearError();
    Log::sdlWarn("no joystick");
    EXPECT_EQ(scratch.read("out.txt"),
              "[ERROR] [SDL] cannot create screen: no video\r\n"
              "[WARN] [SDL] no joystick: \r\n");
}

TEST(LogTest, OpenEmptiesAnEarlierLongerLog) {
    ScratchDir scratch;
    scratch.write("out.txt", std::string(1000, 'x'));
    Log::open();
    Log::info("new run");
    EXPECT_EQ(scratch.read("out.txt"), "[INFO] new run\r\n");
}

TEST(LogTest, UncreatableLogIsFatal) {
    ScratchDir scratch;
    // A directory named out.txt cannot be opened as the log, so open must throw with the file's
    // name in the text.
    std::filesystem::create_directory("out.txt");
    try {
        Log::open();
        FAIL() << "open() of a directory succeeded";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Cannot open or create file 'out.txt'");
    }
}

TEST(LogTest, FailedWriteIsFatal) {
    ScratchDir scratch;
    // Writes to /dev/full fail for lack of space, so the first message has to raise FatalError.
    std::filesystem::create_symlink("/dev/full", "out.txt");
    Log::open();
    EXPECT_THROW(Log::info("lost on a full disk"), FatalError);
}

TEST(IntToStringTest, DecimalTextOfEveryRange) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "0"},
        {7, "7"},
        {-15, "-15"},
        {100, "100"},
        {-1000000, "-1000000"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    // INT32_MIN's magnitude is one more than INT32_MAX, so that case checks the most negative
    // value still prints in full.
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(intToString(n), text);
    }
}

}  // namespace
