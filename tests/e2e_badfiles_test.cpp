// The real program against what a user may leave in its folder: entries of
// "img" that are no pictures or damaged ones, settings, font and pad files
// of junk, and a log that cannot be written. It either keeps running, with
// a warning for what it passed over, or stops with one clear "Error: " line
// and status 1; it never crashes or hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "program.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A picture from the fuzz corpus, whose files start with one control byte.
std::string corpusPicture(const std::string& name) {
    return readFile(std::string(KELTO_SOURCE_DIR) + "/fuzz/corpus/picture/" + name).substr(1);
}

std::string randomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

std::string bigEndian32(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

std::string littleEndian32(uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
            static_cast<char>(n >> 24)};
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian32(static_cast<uint32_t>(data.size())) + type + data +
           bigEndian32(crc32(type + data));
}

// A PNG whose header, checksum and all, claims width x height pixels of
// 8-bit RGB, followed by a few bytes of picture data.
std::string pngClaiming(uint32_t width, uint32_t height) {
    const std::string header = bigEndian32(width) + bigEndian32(height) + "\x08\x02\x00\x00\x00"s;
    return "\x89PNG\r\n\x1a\n"s + pngChunk("IHDR", header) +
           pngChunk("IDAT", "\x78\x9c\x63\x00\x00\x00\x01\x00\x01"s) + pngChunk("IEND", "");
}

// A 24-bit BMP whose header claims width x height pixels and holds 16.
std::string bmpClaiming(uint32_t width, uint32_t height) {
    const std::string info = littleEndian32(40) + littleEndian32(width) + littleEndian32(height) +
                             "\x01\x00\x18\x00"s + std::string(24, '\0');
    return "BM"s + littleEndian32(14 + 40 + 16) + littleEndian32(0) + littleEndian32(14 + 40) +
           info + std::string(16, '\0');
}

size_t demoPictureCount() {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(demoPath("img")), fs::directory_iterator()));
}

// Runs kelto until it has logged the loading of that many pictures, then
// ends it as a user would. A program that hangs on an entry never gets
// there, or never ends.
RunResult runPastThePictures(const std::string& directory, size_t pictures) {
    ProgramRun run("kelto", directory);
    EXPECT_TRUE(run.waitForLogCount(": loading texture\r\n", pictures)) << "start-up hung";
    run.signal(SIGTERM);
    return run.wait();
}

// The frame loop ran and ended normally: only its end prints the rate.
void expectNormalEnd(const RunResult& result) {
    ASSERT_TRUE(result.exited) << "killed by a signal or hung";
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(std::regex_match(result.out, std::regex("[0-9]+ FPS\\.\n"))) << result.out;
}

// ---- Entries of "img" -----------------------------------------------------

struct ImgEntry {
    const char* name;
    std::function<void(const ScratchDir&, const std::string& path)> make;
    // nullptr: it loads, and is then the only picture, so that it is drawn.
    // Otherwise the start of the reason after "skipped: " ("" for whatever
    // the picture loader says).
    const char* skipped;
    // The reason SDL gives instead where it refuses the file itself before
    // kelto looks at it, as sdl12-compat does for some BMPs; nullptr: none.
    const char* orSdlsReason = nullptr;
};

void PrintTo(const ImgEntry& entry, std::ostream* out) {
    *out << entry.name;
}

void writeBytes(const std::string& bytes, const ScratchDir& dir, const std::string& path) {
    dir.write(path, bytes);
}

auto bytesOf(std::string bytes) {
    return
        [bytes](const ScratchDir& dir, const std::string& path) { writeBytes(bytes, dir, path); };
}

void makeSocket(const ScratchDir& dir, const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string full = dir.path() + "/" + path;
    ASSERT_LT(full.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, full.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class ImgEntryTest : public ::testing::TestWithParam<ImgEntry> {};

TEST_P(ImgEntryTest, IsLoadedOrPassedOverWithAWarningAndTheProgramRuns) {
    const ImgEntry& entry = GetParam();
    const bool loads = entry.skipped == nullptr;
    ScratchDir dir;
    installDemo(dir.path());
    if (loads) {
        fs::remove_all("img");
        fs::create_directory("img");
    }
    const std::string path = "img/" + std::string(entry.name);
    entry.make(dir, path);

    const size_t pictures = (loads ? 0 : demoPictureCount()) + 1;
    const RunResult result = runPastThePictures(dir.path(), pictures);
    expectNormalEnd(result);

    EXPECT_EQ(countOf(result.log, "[INFO] " + path + ": loading texture\r\n"), 1u) << result.log;
    if (loads) {
        EXPECT_EQ(countOf(result.log, "[WARN] "), 0u) << result.log;
    } else {
        const std::string skipped = "[WARN] " + path + ": skipped: ";
        const size_t sdlsReason =
            entry.orSdlsReason == nullptr ? 0 : countOf(result.log, skipped + entry.orSdlsReason);
        EXPECT_EQ(countOf(result.log, skipped + entry.skipped) + sdlsReason, 1u) << result.log;
        EXPECT_EQ(countOf(result.log, "[WARN] "), 1u) << result.log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Img, ImgEntryTest,
    ::testing::Values(
        // Not regular files: logged like the others, but passed over before
        // anything opens them. A FIFO would block the reading forever.
        ImgEntry{"subdirectory",
                 [](const ScratchDir&, const std::string& path) { fs::create_directory(path); },
                 "not a regular file"},
        ImgEntry{"fifo",
                 [](const ScratchDir&, const std::string& path) {
                     ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                 },
                 "not a regular file"},
        ImgEntry{"socket", makeSocket, "not a regular file"},
        ImgEntry{
            "broken-link",
            [](const ScratchDir&, const std::string& path) { fs::create_symlink("nowhere", path); },
            "No such file or directory"},
        // Damaged pictures.
        ImgEntry{"empty.png", bytesOf(""), "not a picture of a known kind"},
        ImgEntry{"random-bytes", bytesOf(randomBytes(4096, 3)), "not a picture of a known kind"},
        ImgEntry{"truncated.png",
                 [](const ScratchDir& dir, const std::string& path) {
                     dir.write(path, readFile(demoPath("img/radial.png")).substr(0, 100));
                 },
                 ""},
        ImgEntry{"corrupt.png", bytesOf("\x89PNG\r\n\x1a\n"s + randomBytes(4096, 7)), ""},
        ImgEntry{"huge.png", bytesOf(pngClaiming(100000, 100000)), ""},
        ImgEntry{"huge.bmp", bytesOf(bmpClaiming(100000, 100000)), ""},
        // Found by fuzzing: each of these hung or crashed a picture reader.
        ImgEntry{"chunk-past-the-end.png", bytesOf(corpusPicture("png-chunk-past-the-end")), ""},
        ImgEntry{"undefined-pixel.xpm", bytesOf(corpusPicture("xpm-undefined-pixel-refused")),
                 "XPM picture not read: its reader crashes on damaged files"},
        ImgEntry{"broken-lzw.gif", bytesOf(corpusPicture("gif-lzw-hang-refused")), ""},
        ImgEntry{"four-bits-no-palette.bmp", bytesOf(corpusPicture("bmp-4-bits-without-palette")),
                 "picture of an unusable pixel format (4 bits a pixel)", "Unknown pixel format"},
        // Unusual but sound pictures load.
        ImgEntry{"one-pixel.png", bytesOf(corpusPicture("one-png")), nullptr},
        ImgEntry{"alpha.png", bytesOf(corpusPicture("rgba-png")), nullptr}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return std::isalnum(c) == 0; }, '_');
        return name;
    });

// ---- Settings, font and pad files ------------------------------------------

struct StartUpFile {
    const char* name;
    std::function<void(const ScratchDir&)> make;
    // nullptr: the program runs normally. Otherwise the whole of standard
    // output when it stops, and a line its log must hold.
    const char* out;
    const char* logLine;
};

void PrintTo(const StartUpFile& file, std::ostream* out) {
    *out << file.name;
}

auto settingsOf(std::string text) {
    return [text](const ScratchDir& dir) { dir.write("kelto.rc", text); };
}

// The demo settings with the overlay on, so that the font is drawn.
std::string demoSettingsWithOverlay() {
    return demoSettingsWith({{"enableSystemInfo", "1"}});
}

auto fileOf(std::string name, std::string bytes) {
    return [name, bytes](const ScratchDir& dir) {
        dir.write("kelto.rc", demoSettingsWithOverlay());
        dir.write(name, bytes);
    };
}

class StartUpFileTest : public ::testing::TestWithParam<StartUpFile> {};

TEST_P(StartUpFileTest, RunsOrStopsWithOneClearErrorLine) {
    const StartUpFile& file = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    file.make(dir);

    if (file.out == nullptr) {
        expectNormalEnd(runPastThePictures(dir.path(), demoPictureCount()));
        return;
    }
    const RunResult result = runToEnd("kelto", dir.path());
    ASSERT_TRUE(result.exited) << "killed by a signal or hung";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, file.out);
    EXPECT_EQ(countOf(result.log, std::string(file.logLine) + "\r\n"), 1u) << result.log;
}

const std::string mebibyte(1 << 20, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, StartUpFileTest,
    ::testing::Values(
        StartUpFile{"SettingsOfRandomBytes", settingsOf(randomBytes(4096, 1)),
                    "Error: Error: conversion \n", "[WARN] screenBpp is not in resource"},
        StartUpFile{"SettingsWithALineOfOneMebibyte",
                    settingsOf(demoSettingsWith({}) + "title " + mebibyte + "\n"), nullptr,
                    nullptr},
        StartUpFile{"SettingsWithAKeyWithoutValue",
                    settingsOf(demoSettingsWith({{"screenWidth", std::nullopt}}) + "screenWidth\n"),
                    "Error: Error: conversion \n",
                    "[WARN] kelto.rc: resource file broken. (screenWidth)"},
        StartUpFile{
            "SettingsWithAKeyAndAnEqualsSignOnly",
            settingsOf(demoSettingsWith({{"screenWidth", std::nullopt}}) + "screenWidth =\n"),
            "Error: Error: conversion \n", "[WARN] screenWidth is not in resource"},
        // C text ends at a NUL byte: the report shows the value up to it.
        StartUpFile{"SettingsWithANulByteInAValue",
                    settingsOf(demoSettingsWith({{"screenWidth", "640\0"s}})),
                    "Error: Error: conversion 640\n", "[INFO] using current bpp"},
        StartUpFile{"SettingsWithNulBytesInALineOfTheirOwn",
                    settingsOf(demoSettingsWith({}) + "\0\0 \0\n"s), nullptr, nullptr},
        StartUpFile{"FontOfRandomBytes", fileOf("moji.txt", randomBytes(1080, 2)), nullptr,
                    nullptr},
        StartUpFile{"FontOfTooFewRandomBytes", fileOf("moji.txt", randomBytes(500, 2)),
                    "Error: moji.txt: font file too short: 500 bytes, needs at least 1079\n",
                    "[ERROR] moji.txt: font file too short: 500 bytes, needs at least 1079"},
        StartUpFile{"PadrcOfRandomBytes", fileOf("padrc", randomBytes(4096, 4)), nullptr, nullptr},
        StartUpFile{"PadrcWithALineOfOneMebibyte", fileOf("padrc", "key " + mebibyte + " 9\n"),
                    nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The log ------------------------------------------------------------

struct LogTarget {
    const char* name;
    std::function<void()> make;  // in the program's directory
    const char* out;
};

void PrintTo(const LogTarget& target, std::ostream* out) {
    *out << target.name;
}

class LogTargetTest : public ::testing::TestWithParam<LogTarget> {};

TEST_P(LogTargetTest, ALogThatCannotBeWrittenStopsTheProgramFirstOfAll) {
    ScratchDir dir;
    installDemo(dir.path());
    GetParam().make();
    const RunResult result = runToEnd("kelto", dir.path());
    ASSERT_TRUE(result.exited) << "killed by a signal or hung";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Log, LogTargetTest,
    ::testing::Values(LogTarget{"ADirectoryInItsPlace", [] { fs::create_directory("out.txt"); },
                                "Error: Cannot open or create file 'out.txt'\n"},
                      // A full disk: the first line cannot be written.
                      LogTarget{"ALinkToAFullDevice",
                                [] { fs::create_symlink("/dev/full", "out.txt"); },
                                "Error: cannot write to 'out.txt'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogTargetTest, AReadOnlyFolderStopsTheProgramFirstOfAll) {
    ScratchDir dir;
    installDemo(dir.path());
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const bool writable = access(dir.path().c_str(), W_OK) == 0;
    if (writable) {
        chmod(dir.path().c_str(), 0755);
        GTEST_SKIP() << "running as root, for whom a read-only folder is still writable; "
                        "a directory named \"out.txt\" stands in for it above";
    }
    const RunResult result = runToEnd("kelto", dir.path());
    chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
}

}  // namespace
