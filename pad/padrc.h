// padrc: reads the text of the pad configuration file "padrc" into an ordered
// list of entries. Pure text work: naming keys to SDL and applying the
// entries is the pad layer's job.
//
// Format, one entry per line, words separated by blanks, case-insensitive:
//   key NAME BUTTON   the key SDL calls NAME pushes pad button BUTTON (0..15);
//                     NAME may hold blanks ("key left ctrl 0")
//   joy JBUTTON BUTTON  joystick button JBUTTON (0..255) pushes pad button BUTTON
//   clear             forget every mapping made so far, the defaults included
// "#" starts a comment that runs to the end of the line. Lines may end in LF
// or CR LF.
//
// Edge cases:
// - A line that is not one of the forms above is skipped: an unknown word, a
//   missing or extra word, a number with a sign or any non-digit, a number out
//   of its range (however many digits), a key name with a byte outside
//   printable ASCII (NUL included).
// - Key names come back in lower case with their words joined by one blank,
//   so "Left   CTRL" reads as "left ctrl". Whether such a key exists is not
//   checked here.
// - Empty text, or text with no valid line, gives no entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int kPadButtonCount = 16;
constexpr int kJoyButtonCount = 256;

enum class PadrcKind { Clear, Key, Joy };

struct PadrcEntry {
    PadrcKind kind = PadrcKind::Clear;
    std::string keyName;  // Key only
    int joyButton = 0;    // Joy only
    int padButton = 0;    // Key and Joy

    bool operator==(const PadrcEntry&) const = default;
};

std::vector<PadrcEntry> parsePadrc(std::string_view text);

// ASCII lower case: the form of every word and key name in an entry, so an
// SDL key name compares with it once lowered the same way.
std::string asciiLower(std::string_view name);
