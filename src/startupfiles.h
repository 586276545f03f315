// startupfiles: the settings and the files the program reads at start-up, and
// the rules a setting must keep.
//
// The files are those of the current folder ("kelto.rc", "moji.txt",
// "padrc"). A screensaver must never end at start-up, or it is started again
// at once, over and over: when KELTO_DEMO_FOLDER names the installed demo
// folder, a "kelto.rc" that cannot be used (missing, unreadable, empty, a
// whole-number setting that is not one, a value refused below) and a missing
// "moji.txt" or "padrc" are taken from that folder instead, with a warning in
// the log saying why. Without the variable, today's fatal errors stay.
//
// The rules return the refusal's message, or nothing for a value kept.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "rc.h"

// "screenWidth", "screenHeight": 0 is the desktop's size; below 0 is refused.
std::optional<std::string> screenSizeFault(const char* key, int32_t value);
// "fps" while pacing stays on: 1 to 1000.
std::optional<std::string> fpsFault(int32_t fps);
// "motionBlurFrames" while motion blur is on: 1 or more.
std::optional<std::string> motionBlurFramesFault(int32_t frames);

// Reads every setting the program reads, as it reads them, and applies the
// rules; throws FatalError with the message of the first one refused.
// unpaced: a command-line argument has switched pacing off.
void checkSettings(Rc& rc, bool unpaced);

// The settings of "kelto.rc", or the demo folder's as above.
std::unique_ptr<Rc> loadSettings(bool unpaced);

// The path to read a start-up file from: the name itself, or the demo
// folder's file of that name when this one is missing and the variable is set.
std::string startUpFile(const std::string& name);
