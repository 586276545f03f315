/*
 * Splits padrc text at each newline, cuts every line at its first "#", splits the rest into
 * blank-separated words and turns a line matching the key, joy or clear form into one entry,
 * skipping any other line. Entries keep the order of their lines.
 */
#include "padrc.h"

#include <optional>

namespace {

// Newline is not a blank here because parsePadrc has already split the text at it; counting '\r'
// as blank lets CR LF lines parse.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const size_t begin = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        // Blanks at the end of the line leave begin equal to i, so no empty word is added.
        if (i > begin) {
            out.push_back(line.substr(begin, i - begin));
        }
    }
    return out;
}

// Digits only, below `limit`; stops early so no count of digits can overflow.
std::optional<int> numberBelow(std::string_view word, int limit) {
    if (word.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // With limit 16, "015" reads 0, 1 and 15 and passes, so leading zeros are allowed, while
        // "17" fails as soon as it reaches 17.
        value = value * 10 + (c - '0');
        if (value >= limit) {
            return std::nullopt;
        }
    }
    return value;
}

bool isPrintable(std::string_view word) {
    for (char c : word) {
        // Rejects NUL, control bytes and bytes above 0x7e; where char is signed, those high bytes
        // are negative and fail the low test.
        if (c < 0x21 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

std::optional<PadrcEntry> keyEntry(const std::vector<std::string_view>& w) {
    if (w.size() < 3) {
        return std::nullopt;
    }
    const std::optional<int> button = numberBelow(w.back(), kPadButtonCount);
    if (!button) {
        return std::nullopt;
    }
    PadrcEntry entry{PadrcKind::Key, "", 0, *button};
    // Every word between the leading "key" and the trailing button is part of the name, so "key
    // Left CTRL 0" gives "left ctrl" and button 0.
    for (size_t i = 1; i + 1 < w.size(); ++i) {
        if (!isPrintable(w[i])) {
            return std::nullopt;
        }
        if (i > 1) {
            entry.keyName += ' ';
        }
        entry.keyName += asciiLower(w[i]);
    }
    return entry;
}

std::optional<PadrcEntry> joyEntry(const std::vector<std::string_view>& w) {
    if (w.size() != 3) {
        return std::nullopt;
    }
    const std::optional<int> joyButton = numberBelow(w[1], kJoyButtonCount);
    const std::optional<int> button = numberBelow(w[2], kPadButtonCount);
    if (!joyButton || !button) {
        return std::nullopt;
    }
    return PadrcEntry{PadrcKind::Joy, "", *joyButton, *button};
}

std::optional<PadrcEntry> parseLine(std::string_view line) {
    // When the line has no "#", find gives npos and substr keeps the whole line.
    const std::vector<std::string_view> w = words(line.substr(0, line.find('#')));
    if (w.empty()) {
        return std::nullopt;
    }
    const std::string kind = asciiLower(w[0]);
    if (kind == "key") {
        return keyEntry(w);
    }
    if (kind == "joy") {
        return joyEntry(w);
    }
    if (kind == "clear" && w.size() == 1) {
        return PadrcEntry{};
    }
    return std::nullopt;
}

}  // namespace

std::string asciiLower(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::vector<PadrcEntry> parsePadrc(std::string_view text) {
    std::vector<PadrcEntry> entries;
    size_t begin = 0;
    // The <= lets a last line without a newline parse. Text ending in "\n" parses one more empty
    // line, which yields nothing.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (const std::optional<PadrcEntry> entry = parseLine(text.substr(begin, end - begin))) {
            entries.push_back(*entry);
        }
        begin = end + 1;
    }
    return entries;
}
