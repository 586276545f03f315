/*
 * Checks parsePadrc, which turns padrc text into a list of entries: clear, a key name to a pad
 * button, or a joystick button to a pad button. Keywords and key names come out in lower case, and
 * blank runs inside a name become one space. Numbers may carry leading zeros, and # comments and
 * CR LF line ends are dropped. A line that breaks any rule is skipped without harming its
 * neighbours, and random input still yields only entries within range.
 */
#include "padrc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

// Readable failures: gtest finds this next to PadrcEntry, in the global namespace.
void PrintTo(const PadrcEntry& e, std::ostream* os) {
    *os << (e.kind == PadrcKind::Clear ? "clear"
            : e.kind == PadrcKind::Key ? "key"
                                       : "joy")
        << " '" << e.keyName << "' " << e.joyButton << " -> " << e.padButton;
}

namespace {

// Builders for expected entries: a key entry carries joystick button 0, and a joy entry carries an
// empty name, as the parser fills them.
PadrcEntry key(const std::string& name, int button) {
    return {PadrcKind::Key, name, 0, button};
}

PadrcEntry joy(int joyButton, int button) {
    return {PadrcKind::Joy, "", joyButton, button};
}

// A default-built entry stands for clear, so the parser's clear entries must have no name and zero
// buttons.
PadrcEntry clear() {
    return {};
}

TEST(Padrc, ReadsEachLineForm) {
    struct Case {
        std::string text;
        std::vector<PadrcEntry> entries;
    };
    const Case cases[] = {
        {"key escape 9", {key("escape", 9)}},
        {"KEY Escape 9", {key("escape", 9)}},
        {"key left ctrl 0", {key("left ctrl", 0)}},
        {"  key\tLeft   CTRL \t 15  ", {key("left ctrl", 15)}},
        {"key [+] 2", {key("[+]", 2)}},
        {"key 3 4", {key("3", 4)}},
        {"joy 3 0", {joy(3, 0)}},
        {"Joy 255 15", {joy(255, 15)}},
        {"joy 007 09", {joy(7, 9)}},
        {"clear", {clear()}},
        {"CLEAR  ", {clear()}},
        {"key q 9 # quit as well", {key("q", 9)}},
        {"key return 1\r\nkey space 1\r\n", {key("return", 1), key("space", 1)}},
        {"clear\nkey q 9\nclear", {clear(), key("q", 9), clear()}},
        {"key c 0", {key("c", 0)}},
        {"key c 0\n", {key("c", 0)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsePadrc(c.text), c.entries) << c.text;
    }
}

TEST(Padrc, SkipsBrokenLinesAndKeepsTheRest) {
    // Rejected lines: pad buttons outside 0 to 15, with a sign, trailing junk or overflow;
    // joystick buttons negative or above 255; extra or missing words; no blank after the keyword;
    // a # that leaves the line too short; and NUL, DEL or non-ASCII bytes.
    const std::string broken[] = {
        "",
        "# key escape 9",
        "   # indented comment",
        "key",
        "key escape",
        "key 9",
        "key escape 16",
        "key escape -1",
        "key escape +1",
        "key escape 1x",
        "key escape 99999999999999999999999999",
        "joy 3",
        "joy 3 0 1",
        "joy 256 0",
        "joy -1 0",
        "joy 3 16",
        "joy x 0",
        "joy 3 4294967296",
        "clear all",
        "button escape 9",
        "keyescape 9",
        "key esc#ape 9",
        "key esc\0ape 9"s,
        "key \0 9"s,
        "key \xc3\xa9 1",
        "key \x7f 1",
        "joy 3\0 0"s,
    };
    for (const std::string& line : broken) {
        // Each broken line sits between two good ones, so the test also shows the broken line
        // neither swallows nor spoils its neighbours.
        const std::string text = "key q 9\n" + line + "\njoy 1 2";
        EXPECT_EQ(parsePadrc(text), (std::vector<PadrcEntry>{key("q", 9), joy(1, 2)}))
            << "line: " << line;
    }
}

TEST(Padrc, RandomBytesGiveOnlyWellFormedEntries) {
    // A fixed seed makes the 2000 rounds the same on every run.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    // Bytes drawn mostly from the format's own alphabet, so some lines parse.
    const std::string alphabet = "keyjoclar 0123456789#\n\t-\r";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = byte(random);
        for (int i = 0; i < length; ++i) {
            const int b = byte(random);
            // Bytes below 200 are mapped into the alphabet, while those from 200 to 255 go in raw
            // and bring non-ASCII bytes.
            text += b < 200 ? alphabet[b % alphabet.size()] : static_cast<char>(b);
        }
        // Whatever does parse must keep both buttons in range and use only printable, lower-case
        // key names. A key entry also never has an empty name.
        for (const PadrcEntry& e : parsePadrc(text)) {
            EXPECT_GE(e.padButton, 0);
            EXPECT_LT(e.padButton, kPadButtonCount);
            EXPECT_GE(e.joyButton, 0);
            EXPECT_LT(e.joyButton, kJoyButtonCount);
            for (const char c : e.keyName) {
                EXPECT_TRUE(c >= 0x20 && c <= 0x7e && !(c >= 'A' && c <= 'Z')) << int(c);
            }
            if (e.kind == PadrcKind::Key) {
                EXPECT_FALSE(e.keyName.empty());
            }
        }
    }
}

}  // namespace
