/*
 * Turns the two environment values and the setting into the folder to read, whether to go into
 * subfolders, and the demo fallback.
 */
#include "picturefolder.h"

namespace {

bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

PictureSource pictureSource(const char* pictures, const char* demoFolder, int32_t imgSubfolders) {
    PictureSource source;
    source.folder = isSet(pictures) ? pictures : pictureDirectory;
    // "DIR/" names the same folder; its paths are "DIR/<name>" all the same.
    while (source.folder.size() > 1 && source.folder.back() == '/') {
        source.folder.pop_back();
    }
    source.subfolders = isSet(pictures) || imgSubfolders != 0;
    if (isSet(demoFolder)) {
        source.fallback = std::string(demoFolder) + "/img";
    }
    return source;
}

PictureSource fallbackSource(const PictureSource& source) {
    return PictureSource{source.fallback, false, ""};
}
