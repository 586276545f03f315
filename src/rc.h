// rc: the program's settings, a table of named text values read from a
// resource file ("kelto.rc"), with typed getters.
//
// File format, one entry per line:
// - Lines end at LF, CR or CR LF; the last line needs no line end. Bytes are
//   bytes: NUL or any other byte is part of the line.
// - An empty line, or one whose very first byte is "#", is skipped. A "#"
//   after white space starts an ordinary entry with the key "#".
// - Words are split at runs of space, tab, LF, VT, FF and CR. Word 1 is the
//   key; when word 2 is exactly "=" the value is words 3.., else words 2..,
//   joined with one space. "key =" stores an empty value; "key=1" is a single
//   word and so a broken line (warned about, skipped).
// - A later line, or a later load(), replaces the value of the same key.
//
// Errors:
// - A file that cannot be opened or read: FatalError
//   "Cannot open or create file '<name>'" (nothing logged).
// - An existing empty file: Log::error "<name>: file not found".
// - A missing key, or one with an empty value: warning
//   "<key> is not in resource", the getter goes on with the empty text.
// - getOptionalInt is getInt for a key a file may leave out: a missing key,
//   or one with an empty value, gives `absent`, with no warning.
// - getInt is strict: an optional sign then one or more digits, nothing else,
//   else FatalError "Error: conversion <text>"; beyond 32 bits signed,
//   FatalError "Error: overflow <text>".
// - getFloat is lenient and never fails: leading white space, then the
//   longest leading decimal number (sign, digits with an optional point, an
//   optional exponent); no number at all gives 0. Hexadecimal, "inf" and
//   "nan" are not numbers here. Too large a value gives an infinity.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class Rc {
public:
    Rc();
    virtual ~Rc() = default;
    virtual void load(const std::string& fileName);
    virtual std::string getString(const std::string& key);
    virtual int32_t getInt(const std::string& key);
    int32_t getOptionalInt(const std::string& key, int32_t absent);
    virtual double getFloat(const std::string& key);
    virtual void set(const std::string& key, const std::string& value);

private:
    std::map<std::string, std::string> values;
};
