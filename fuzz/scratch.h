// Helpers the fuzz targets share: a scratch directory to work in, and a file
// written from the fuzz bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes a fresh temporary directory the current one, once per process, so
// that the files a target writes ("kelto.rc", "moji.txt", "out.txt") never
// touch the caller's; it is removed at exit. Paths given to libFuzzer must
// therefore be absolute. Aborts when it cannot.
void enterScratchDirectory();

// Writes the bytes, exactly, to the file of that name in the current
// directory. Aborts when it cannot.
void writeFile(const std::string& name, const uint8_t* data, size_t size);

// Stops the run as a finding when the condition is false; libFuzzer saves
// the input that broke it.
void require(bool condition, const char* what);
