// picturefolder: where the pictures come from, decided once at start-up.
//
// - By default the folder "img" of the current directory, read flat: every
//   entry is taken for a picture, a subfolder is logged and skipped.
// - The optional setting "imgSubfolders 1" in kelto.rc reads "img" and its
//   subfolders at any depth instead (folderwalk.h).
// - The environment variable KELTO_PICTURES=DIR, for launchers (the
//   screensaver hacks, kelto-start --pictures DIR), reads DIR and its
//   subfolders, whatever the setting says.
// - KELTO_DEMO_FOLDER=DIR names the installed demo folder: when the picture
//   folder is missing, cannot be read or holds no picture at all, the
//   program says why in a warning and shows the pictures of DIR/img, read
//   flat, rather than stopping (a screensaver must never end at once).
//
// An empty variable counts as unset. Pure: any thread.
#pragma once

#include <cstdint>
#include <string>

// The folder the pictures are read from by default, in the current
// directory.
inline constexpr const char* pictureDirectory = "img";

struct PictureSource {
    std::string folder;
    bool subfolders = false;
    // The folder to fall back on; empty when there is none.
    std::string fallback;

    bool operator==(const PictureSource&) const = default;
};

// The source from the two variables' values (nullptr when unset) and the
// imgSubfolders setting (0 when left out).
PictureSource pictureSource(const char* pictures, const char* demoFolder, int32_t imgSubfolders);

// The source the fallback gives: its pictures read flat, nothing after it.
PictureSource fallbackSource(const PictureSource& source);
