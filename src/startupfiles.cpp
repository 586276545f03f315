/*
 * Chooses where the start-up settings and files come from, and checks the settings against their
 * rules. loadSettings tries the current folder's file through faultOfOwnSettings, which turns any
 * FatalError from reading, loading or checkSettings into a message. Only with KELTO_DEMO_FOLDER
 * set does such a message lead to a warning and a fresh load from the demo folder. startUpFile
 * makes the same choice for other files by readability alone.
 */
#include "startupfiles.h"

#include <unistd.h>

#include <cstdlib>

#include "camera.h"
#include "log.h"
#include "myio.h"

namespace {

const char* const settingsFileName = "kelto.rc";

// The whole numbers read at start-up whatever their value; the rest are
// read where a rule needs them.
const char* const plainIntegerKeys[] = {"screenBpp", "screenFull", "reverseColor", "bgLineWidth",
                                        "enableSystemInfo"};

std::optional<std::string> demoFolder() {
    const char* folder = std::getenv("KELTO_DEMO_FOLDER");
    if (folder == nullptr || *folder == '\0') {
        return std::nullopt;
    }
    return std::string(folder);
}

void refuseWhen(const std::optional<std::string>& fault) {
    if (fault) {
        throw FatalError(*fault);
    }
}

// Why the current folder's settings cannot be used, or nothing.
std::optional<std::string> faultOfOwnSettings(Rc& rc, bool unpaced) {
    try {
        // The file is checked before load reads it, so an empty file becomes a fault message of
        // its own.
        if (readWholeFile(settingsFileName).empty()) {
            return "the file is empty";
        }
        rc.load(settingsFileName);
        checkSettings(rc, unpaced);
    } catch (const FatalError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> screenSizeFault(const char* key, int32_t value) {
    if (value >= 0) {
        return std::nullopt;
    }
    return std::string(key) + " must be 0 (the desktop's size) or more, not " + intToString(value);
}

std::optional<std::string> fpsFault(int32_t fps) {
    if (fps >= 1 && fps <= 1000) {
        return std::nullopt;
    }
    return "fps must be 1 to 1000 while frameSkip is on, not " + intToString(fps);
}

std::optional<std::string> motionBlurFramesFault(int32_t frames) {
    if (frames >= 1) {
        return std::nullopt;
    }
    return "motionBlurFrames must be 1 or more, not " + intToString(frames) +
           " while motionBlurEnable is on";
}

void checkSettings(Rc& rc, bool unpaced) {
    for (const char* key : plainIntegerKeys) {
        // The values are discarded: each call only checks that the text is a whole number, and
        // throws if it is not.
        rc.getInt(key);
    }
    for (const char* key : {"screenWidth", "screenHeight"}) {
        refuseWhen(screenSizeFault(key, rc.getInt(key)));
    }
    const int32_t cameraId = rc.getInt("cameraId");
    // The accepted range is -1 up to cameraKindCount - 1.
    if (cameraId < -1 || cameraId >= cameraKindCount) {
        throw FatalError(cameraIdRefusal(cameraId));
    }
    const bool motionBlurOn = rc.getInt("motionBlurEnable") != 0;
    // This value is read even with motion blur off, so a malformed one is refused either way.
    const int32_t frames = rc.getInt("motionBlurFrames");
    if (motionBlurOn) {
        refuseWhen(motionBlurFramesFault(frames));
    }
    if (!unpaced && rc.getInt("frameSkip") != 0) {
        const int32_t fps = rc.getInt("fps");
        // With motion blur on, fps is still read and must parse, but its range goes unchecked.
        if (!motionBlurOn) {
            refuseWhen(fpsFault(fps));
        }
    }
}

std::unique_ptr<Rc> loadSettings(bool unpaced) {
    auto rc = std::make_unique<Rc>();
    const std::optional<std::string> demo = demoFolder();
    if (!demo) {
        // Without the demo folder no rule is checked here, and any FatalError from load goes on to
        // the caller.
        rc->load(settingsFileName);
        return rc;
    }
    const std::optional<std::string> fault = faultOfOwnSettings(*rc, unpaced);
    if (!fault) {
        return rc;
    }
    const std::string demoSettings = *demo + "/" + settingsFileName;
    Log::warn(std::string(settingsFileName) + " cannot be used (" + *fault +
              "), so the demo settings are: " + demoSettings);
    // A fresh Rc is made so that values loaded from the refused file do not remain under the demo
    // ones.
    rc = std::make_unique<Rc>();
    rc->load(demoSettings);
    return rc;
}

std::string startUpFile(const std::string& name) {
    const std::optional<std::string> demo = demoFolder();
    // The demo path is returned without checking that the file exists there.
    if (!demo || access(name.c_str(), R_OK) == 0) {
        return name;
    }
    const std::string demoFile = *demo + "/" + name;
    Log::warn(name + " is missing here, so the demo's is read: " + demoFile);
    return demoFile;
}
