/*
 * Parses resource file text into key and value pairs, and converts the stored text only when a
 * getter asks for it. load splits the whole file into lines, then each line into white-space
 * words, and stores the key with its joined value through set, so a later entry overwrites an
 * earlier one in the one map. getInt and getOptionalInt pass the found text to a strict
 * whole-number parser. getFloat passes it to a lenient decimal scanner, and only the prefix that
 * scanner matches reaches strtod_l under the C locale.
 */
#include "rc.h"

#include <locale.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "log.h"
#include "myio.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Lines end at LF, CR or CR LF; a line end at the very end of the file does
// not open one more (empty) line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            end++;
        }
        lines.push_back(text.substr(start, end - start));
        // A CR followed by LF is taken as one line end, and a lone CR or LF as one each, so
        // "a\r\nb" gives "a", "b" while "a\r\rb" gives "a", "", "b".
        const bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
    return lines;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (true) {
        while (pos < line.size() && isWhiteSpace(line[pos])) {
            pos++;
        }
        // This is reached only after white space is skipped, so trailing blanks add no empty word
        // and a line of blanks gives no words.
        if (pos == line.size()) {
            return words;
        }
        const size_t start = pos;
        while (pos < line.size() && !isWhiteSpace(line[pos])) {
            pos++;
        }
        words.push_back(line.substr(start, pos - start));
    }
}

std::string joinWords(const std::vector<std::string_view>& words, size_t first) {
    std::string joined;
    for (size_t i = first; i < words.size(); i++) {
        if (i > first) {
            joined += ' ';
        }
        joined += words[i];
    }
    return joined;
}

size_t countDigits(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        end++;
    }
    return end - from;
}

int32_t parseStrictInt(const std::string& text) {
    const bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
    const size_t firstDigit = hasSign ? 1 : 0;
    // At least one character must follow the optional sign, and all of them must be digits: "",
    // "+" and "12a" all throw the conversion error.
    if (firstDigit == text.size() || countDigits(text, firstDigit) != text.size() - firstDigit) {
        throw FatalError("Error: conversion " + text);
    }
    const bool negative = hasSign && text[0] == '-';
    // The negative limit is one larger, so "-2147483648" is accepted while "2147483648" overflows.
    const uint64_t largestMagnitude = negative ? 2147483648u : 2147483647u;
    // Stop as soon as the magnitude is too large, so any number of digits is
    // safe to accumulate.
    uint64_t magnitude = 0;
    for (size_t i = firstDigit; i < text.size(); i++) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        if (magnitude > largestMagnitude) {
            throw FatalError("Error: overflow " + text);
        }
    }
    const int64_t value =
        negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(value);
}

// Length of the longest leading part of text that reads as
// [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits]; 0 if none.
size_t decimalNumberLength(std::string_view text) {
    size_t pos = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const size_t integerDigits = countDigits(text, pos);
    pos += integerDigits;
    size_t fractionDigits = 0;
    if (pos < text.size() && text[pos] == '.') {
        fractionDigits = countDigits(text, pos + 1);
        // A point is kept only with a digit on one side of it: "5." and ".5" each match 2
        // characters, and a lone "." matches nothing.
        if (integerDigits + fractionDigits > 0) {
            pos += 1 + fractionDigits;
        }
    }
    if (integerDigits + fractionDigits == 0) {
        return 0;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t exponentStart = pos + 1;
        if (exponentStart < text.size() &&
            (text[exponentStart] == '+' || text[exponentStart] == '-')) {
            exponentStart++;
        }
        const size_t exponentDigits = countDigits(text, exponentStart);
        // An exponent with no digits is left out of the match, so "1e+" gives length 1.
        if (exponentDigits > 0) {
            pos = exponentStart + exponentDigits;
        }
    }
    return pos;
}

// The decimal point is "." whatever locale the process runs in.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

double parseLenientFloat(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && isWhiteSpace(text[start])) {
        start++;
    }
    const std::string_view rest = std::string_view(text).substr(start);
    const size_t length = decimalNumberLength(rest);
    // Text with no leading number, such as "" or "abc", gives 0 here without any further message.
    if (length == 0) {
        return 0.0;
    }
    // Only the matched digits go to the converter, so it cannot take up
    // hexadecimal, "inf" or "nan", nor read past a NUL byte.
    const std::string number(rest.substr(0, length));
    return strtod_l(number.c_str(), nullptr, cLocale());
}

}  // namespace

Rc::Rc() = default;

void Rc::load(const std::string& fileName) {
    const std::string bytes = readWholeFile(fileName);
    // After this message the loop below finds no lines, so nothing is stored.
    if (bytes.empty()) {
        Log::error(fileName + ": file not found");
    }
    for (const std::string_view line : splitLines(bytes)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string_view> words = splitWords(line);
        // A line of only white space also lands here, because its first byte is not "#" and it
        // holds no words.
        if (words.size() < 2) {
            Log::warn(fileName + ": resource file broken. (" + std::string(line) + ")");
            continue;
        }
        // "key = a  b" stores "a b"; with "key =" the range to join is empty and set stores an
        // empty value.
        const size_t firstValueWord = words[1] == "=" ? 2 : 1;
        set(std::string(words[0]), joinWords(words, firstValueWord));
    }
}

std::string Rc::getString(const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end() || found->second.empty()) {
        Log::warn(key + " is not in resource");
        return "";
    }
    return found->second;
}

int32_t Rc::getInt(const std::string& key) {
    return parseStrictInt(getString(key));
}

int32_t Rc::getOptionalInt(const std::string& key, int32_t absent) {
    const auto found = values.find(key);
    // Unlike getString, nothing is logged for a missing key, but text that is present and is not a
    // whole number still throws.
    if (found == values.end() || found->second.empty()) {
        return absent;
    }
    return parseStrictInt(found->second);
}

double Rc::getFloat(const std::string& key) {
    return parseLenientFloat(getString(key));
}

void Rc::set(const std::string& key, const std::string& value) {
    values[key] = value;
}
