#include "picturejxl.h"

#include <jxl/decode.h>

#include <memory>
#include <string>
#include <vector>

#include "picturecanvas.h"

namespace {

using namespace std::string_view_literals;

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

const JxlPixelFormat rgb{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

// The first frame's pixels, red, green and blue, rows packed.
class DecodedFrame {
public:
    DecodedFrame(std::string_view bytes, const PictureLimits& limits)
        : decoder(JxlDecoderCreate(nullptr)) {
        if (!decoder) {
            throw PictureRefused("JPEG XL: not enough memory");
        }
        // No parallel runner: libjxl then decodes on this thread alone, as
        // the program's workers decode pictures side by side.
        if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
                JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.data()),
                               bytes.size()) != JXL_DEC_SUCCESS) {
            throw PictureRefused("JPEG XL: the decoder cannot start");
        }
        JxlDecoderCloseInput(decoder.get());
        while (!decodeStep(limits)) {
        }
    }

    PictureSize size;
    std::vector<uint8_t> pixels;

private:
    // Handles the decoder's next event; true once the frame is whole.
    bool decodeStep(const PictureLimits& limits) {
        switch (JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_BASIC_INFO:
                takeSize(limits);
                return false;
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                setOutput();
                return false;
            case JXL_DEC_FULL_IMAGE:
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
        if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
            throw PictureRefused("JPEG XL: damaged header");
        }
        refuseAboveBudget(limits.pixelBudget, "JPEG XL picture", info.xsize, info.ysize);
        size = {static_cast<int>(info.xsize), static_cast<int>(info.ysize)};
    }

    void setOutput() {
        size_t needed = 0;
        pixels.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
        if (JxlDecoderImageOutBufferSize(decoder.get(), &rgb, &needed) != JXL_DEC_SUCCESS ||
            needed != pixels.size() ||
            JxlDecoderSetImageOutBuffer(decoder.get(), &rgb, pixels.data(), pixels.size()) !=
                JXL_DEC_SUCCESS) {
            throw PictureRefused("JPEG XL: damaged data");
        }
    }

    std::unique_ptr<JxlDecoder, DecoderDeleter> decoder;
};

}  // namespace

bool isJxl(std::string_view bytes) {
    return bytes.starts_with("\xFF\x0A"sv) || bytes.starts_with("\0\0\0\x0CJXL \x0D\x0A\x87\x0A"sv);
}

TextureImage decodeJxl(std::string_view bytes, const PictureLimits& limits) {
    const DecodedFrame frame(bytes, limits);
    TextureImageBuilder builder(frame.size, frame.size, fittedSize(frame.size, limits.largestSide));
    for (int y = 0; y < frame.size.height; ++y) {
        builder.addRow(y, frame.pixels.data() + static_cast<size_t>(y) * frame.size.width * 3);
    }
    return builder.finish();
}
