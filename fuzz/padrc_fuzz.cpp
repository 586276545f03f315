// The pad configuration reader on the fuzz bytes. Every entry it gives must
// be well formed, and written back as text it must read the same again.
#include <cstdint>
#include <string>
#include <string_view>

#include "padrc.h"
#include "scratch.h"

namespace {

// A valid key name is printable ASCII with no capitals, no space at either end and no two spaces
// in a row; at the last index name[i + 1] reads the string's terminating null, which is never a
// space.
bool isKeyName(const std::string& name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool doubleSpace = c == ' ' && name[i + 1] == ' ';
        if (c < 0x20 || c > 0x7e || (c >= 'A' && c <= 'Z') || doubleSpace) {
            return false;
        }
    }
    return true;
}

// A clear entry must carry only default fields; a key entry must leave joyButton at 0 and a joy
// entry must leave keyName empty, and both need a pad button in range.
bool isWellFormed(const PadrcEntry& entry) {
    const bool padButton = entry.padButton >= 0 && entry.padButton < kPadButtonCount;
    switch (entry.kind) {
        case PadrcKind::Clear:
            return entry == PadrcEntry{};
        case PadrcKind::Key:
            return padButton && entry.joyButton == 0 && isKeyName(entry.keyName);
        case PadrcKind::Joy:
            return padButton && entry.keyName.empty() && entry.joyButton >= 0 &&
                   entry.joyButton < kJoyButtonCount;
    }
    // Reached only for a kind value outside the three enumerators.
    return false;
}

// Writes each entry as one padrc line, e.g. a key entry "space" on pad button 1 becomes "key space
// 1", and a joy entry for joystick button 3 on pad button 2 becomes "joy 3 2".
std::string asText(const std::vector<PadrcEntry>& entries) {
    std::string text;
    for (const PadrcEntry& entry : entries) {
        switch (entry.kind) {
            case PadrcKind::Clear:
                text += "clear\n";
                break;
            case PadrcKind::Key:
                text += "key " + entry.keyName + " " + std::to_string(entry.padButton) + "\n";
                break;
            case PadrcKind::Joy:
                text += "joy " + std::to_string(entry.joyButton) + " " +
                        std::to_string(entry.padButton) + "\n";
                break;
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<PadrcEntry> entries =
        parsePadrc(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const PadrcEntry& entry : entries) {
        require(isWellFormed(entry), "entries are well formed");
    }
    // The round trip catches entries the reader accepts but cannot reproduce from their own text,
    // such as a key name that would split into two words.
    require(parsePadrc(asText(entries)) == entries, "entries written back read the same");
    return 0;
}
