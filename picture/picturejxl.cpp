/*
 * Decodes the first frame of a JPEG XL picture with libjxl loaded at run time, and packs it into a
 * texture image. jxlLibrary opens, once per run, the first name in KELTO_JXL_LIBRARIES that loads
 * and exports every function needed. DecodedFrame then drives one decoder through its events: it
 * takes the size from the basic info, refuses it above the pixel budget, and hands libjxl a buffer
 * for packed 8-bit red, green and blue. decodeJxl feeds those rows to TextureImageBuilder, which
 * reduces them to the largest side.
 */
#include "picturejxl.h"

#include <dlfcn.h>
#include <jxl/decode.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picturecanvas.h"

namespace {

using namespace std::string_view_literals;

// The libjxl calls this decoder makes, from whichever release of it is
// installed: their names, arguments and the structures they fill are the
// same in every release of KELTO_JXL_LIBRARIES.
struct JxlLibrary {
    decltype(&JxlDecoderCreate) create;
    decltype(&JxlDecoderDestroy) destroy;
    decltype(&JxlDecoderSubscribeEvents) subscribeEvents;
    decltype(&JxlDecoderSetInput) setInput;
    decltype(&JxlDecoderCloseInput) closeInput;
    decltype(&JxlDecoderProcessInput) processInput;
    decltype(&JxlDecoderGetBasicInfo) getBasicInfo;
    decltype(&JxlDecoderImageOutBufferSize) imageOutBufferSize;
    decltype(&JxlDecoderSetImageOutBuffer) setImageOutBuffer;
};

template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<JxlLibrary> openJxlLibrary(const std::string& fileName) {
    // Kept open for the rest of the run: decoders of any thread use it.
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return std::nullopt;
    }
    JxlLibrary jxl;
    // All nine functions must be found. The && stops at the first one missing, and the library is
    // then closed, so a release lacking any of them is never used.
    if (lookUp(library, "JxlDecoderCreate", jxl.create) &&
        lookUp(library, "JxlDecoderDestroy", jxl.destroy) &&
        lookUp(library, "JxlDecoderSubscribeEvents", jxl.subscribeEvents) &&
        lookUp(library, "JxlDecoderSetInput", jxl.setInput) &&
        lookUp(library, "JxlDecoderCloseInput", jxl.closeInput) &&
        lookUp(library, "JxlDecoderProcessInput", jxl.processInput) &&
        lookUp(library, "JxlDecoderGetBasicInfo", jxl.getBasicInfo) &&
        lookUp(library, "JxlDecoderImageOutBufferSize", jxl.imageOutBufferSize) &&
        lookUp(library, "JxlDecoderSetImageOutBuffer", jxl.setImageOutBuffer)) {
        return jxl;
    }
    dlclose(library);
    return std::nullopt;
}

std::optional<JxlLibrary> openFirstJxlLibrary() {
    const std::string_view names = KELTO_JXL_LIBRARIES;
    // Names are split at ':', and `<=` lets the last name, which has no colon after it, be tried.
    // For "a:b", start 0 finds end 1 and tries "a"; start 2 finds no colon, so end is 3 and "b" is
    // tried; start 4 then ends the loop.
    for (size_t start = 0; start <= names.size();) {
        const size_t end = std::min(names.find(':', start), names.size());
        if (auto jxl = openJxlLibrary(std::string(names.substr(start, end - start)))) {
            return jxl;
        }
        start = end + 1;
    }
    return std::nullopt;
}

const JxlLibrary& jxlLibrary() {
    // Initialised once, on the first call, even when threads race. A failure is kept too, so later
    // calls throw at once without trying to load again.
    static const std::optional<JxlLibrary> jxl = openFirstJxlLibrary();
    if (!jxl) {
        throw PictureRefused("JPEG XL: libjxl is not installed (" KELTO_JXL_LIBRARIES ")");
    }
    return *jxl;
}

// Three channels of 8 bits with no alpha, and alignment 0 so that rows follow each other without
// padding; this is what makes the buffer width * height * 3 bytes.
const JxlPixelFormat rgb{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

// The first frame's pixels, red, green and blue, rows packed.
class DecodedFrame {
public:
    DecodedFrame(std::string_view bytes, const PictureLimits& limits)
        : jxl(jxlLibrary()), decoder(jxl.create(nullptr), jxl.destroy) {
        if (!decoder) {
            throw PictureRefused("JPEG XL: not enough memory");
        }
        // No parallel runner: libjxl then decodes on this thread alone, as
        // the program's workers decode pictures side by side.
        if (jxl.subscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
                JXL_DEC_SUCCESS ||
            jxl.setInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.data()),
                         bytes.size()) != JXL_DEC_SUCCESS) {
            throw PictureRefused("JPEG XL: the decoder cannot start");
        }
        // All bytes are given at once, and closing the input means the loop below ends either in a
        // frame or in a throw.
        jxl.closeInput(decoder.get());
        // libjxl reports the basic info before it asks for the output buffer, so size is set
        // before setOutput uses it.
        while (!decodeStep(limits)) {
        }
    }

    PictureSize size;
    std::vector<uint8_t> pixels;

private:
    // Handles the decoder's next event; true once the frame is whole.
    bool decodeStep(const PictureLimits& limits) {
        switch (jxl.processInput(decoder.get())) {
            case JXL_DEC_BASIC_INFO:
                takeSize(limits);
                return false;
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                setOutput();
                return false;
            case JXL_DEC_FULL_IMAGE:
                // Returning here stops after the first frame; the later frames of an animation are
                // never decoded.
                return true;
            case JXL_DEC_SUCCESS:
                throw PictureRefused("JPEG XL picture without a frame");
            default:
                // The input is closed: a file cut short is an error too.
                throw PictureRefused("JPEG XL: damaged or cut-short data");
        }
    }

    void takeSize(const PictureLimits& limits) {
        JxlBasicInfo info;
        if (jxl.getBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
            throw PictureRefused("JPEG XL: damaged header");
        }
        // The budget is checked before any pixels are held.
        refuseAboveBudget(limits.pixelBudget, "JPEG XL picture", info.xsize, info.ysize);
        size = {static_cast<int>(info.xsize), static_cast<int>(info.ysize)};
    }

    void setOutput() {
        size_t needed = 0;
        // For example, 100 × 50 gives 15,000 bytes; the sides are widened to size_t before they
        // are multiplied.
        pixels.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
        if (jxl.imageOutBufferSize(decoder.get(), &rgb, &needed) != JXL_DEC_SUCCESS ||
            needed != pixels.size() ||
            jxl.setImageOutBuffer(decoder.get(), &rgb, pixels.data(), pixels.size()) !=
                JXL_DEC_SUCCESS) {
            throw PictureRefused("JPEG XL: damaged data");
        }
    }

    // Declared before decoder because members are made in declaration order, and decoder's
    // initialiser calls through jxl.
    const JxlLibrary& jxl;
    std::unique_ptr<JxlDecoder, decltype(JxlLibrary::destroy)> decoder;
};

}  // namespace

bool isJxl(std::string_view bytes) {
    return bytes.starts_with("\xFF\x0A"sv) || bytes.starts_with("\0\0\0\x0CJXL \x0D\x0A\x87\x0A"sv);
}

TextureImage decodeJxl(std::string_view bytes, const PictureLimits& limits) {
    const DecodedFrame frame(bytes, limits);
    // No orientation is passed, because libjxl already gives the picture upright.
    TextureImageBuilder builder(frame.size, frame.size, fittedSize(frame.size, limits.largestSide));
    for (int y = 0; y < frame.size.height; ++y) {
        // Rows are width * 3 bytes apart, as the rgb format packs them.
        builder.addRow(y, frame.pixels.data() + static_cast<size_t>(y) * frame.size.width * 3);
    }
    return builder.finish();
}
