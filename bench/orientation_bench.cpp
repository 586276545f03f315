// The cost of an EXIF orientation tag: a 12-megapixel photo stored sideways
// (3024 x 4032, as phones store them) decoded for the texture of a
// 640 x 480 window (largest side 1024: decoded at half scale, then reduced)
// and of a 1920 x 1080 one (2048: decoded whole, then reduced), without the
// tag, and with the tag that turns it upright (the turn is done on the
// reduced picture). Compare the medians of the two:
//   orientation_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace {

// Smooth colour with a little grain, so the JPEG is the size of a photo's.
std::string photoJpeg(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245 + 12345;
            const int noise = static_cast<int>(grain >> 28);
            uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.003) + noise);
            pixel[1] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.004) + noise);
            pixel[2] = static_cast<uint8_t>((x + y) / 32 % 200 + noise);
        }
    }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90,
                0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
}

// The photo with an APP1 segment of EXIF data right after its start marker:
// one directory holding orientation 6 (turn a quarter clockwise).
std::string withOrientationTag(std::string jpeg) {
    const std::string app1(
        "\xFF\xE1\x00\x22"
        "Exif\0\0"
        "MM\x00\x2A\x00\x00\x00\x08"
        "\x00\x01"
        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
        "\x00\x00\x00\x00",
        36);
    return jpeg.insert(2, app1);
}

// A phone's photo as stored: sideways, 3024 wide and 4032 tall.
const std::string& storedPhoto() {
    static const std::string photo = photoJpeg(3024, 4032);
    return photo;
}

const std::string& taggedPhoto() {
    static const std::string photo = withOrientationTag(storedPhoto());
    return photo;
}

void decodePhoto(benchmark::State& state, const std::string& (*photo)()) {
    const PictureLimits limits{static_cast<int>(state.range(0)), int64_t{64} << 20};
    const std::string& bytes = photo();
    for (auto _ : state) {
        PictureResult result = pictureFromBytes(bytes, limits);
        benchmark::DoNotOptimize(result);
        if (!std::holds_alternative<TextureImage>(result)) {
            state.SkipWithError(std::get<std::string>(result).c_str());
            return;
        }
    }
}

BENCHMARK_CAPTURE(decodePhoto, withoutTag, storedPhoto)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePhoto, withTag, taggedPhoto)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond);

}  // namespace
