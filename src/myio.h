// myio: the small I/O helpers the rest of the program leans on.
//
// FatalError is the one way the program stops on a condition it cannot go on
// from: nothing catches it on the way to the entry, which prints
// "Error: " + what() and exits with status 1.
//
// intToString gives the decimal text of any 32-bit signed integer, the
// smallest one included ("-2147483648").
//
// readWholeFile returns a file's bytes exactly (NUL bytes and all); a file
// that cannot be opened or read is a FatalError
// "Cannot open or create file '<path>'".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string intToString(int32_t n);

[[noreturn]] void failToOpen(const std::string& path);

std::string readWholeFile(const std::string& path);
