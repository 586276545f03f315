// bigpng: writes a very large PNG that is small on disk, for the start-up
// benchmark of a huge picture, without ever holding it in memory.
//
//   bigpng WIDTH HEIGHT OUTPUT.png
//
// The picture is 8-bit RGB: bands of 1000 rows, each a horizontal
// gradient of its own colour. Within a band every row repeats the one
// above (PNG's "up" filter turns it into zeros), so deflate packs it almost
// to its limit: 16000 x 16000 pixels take under 1 MB.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int bandRows = 1000;
enum Filter : uint8_t { none = 0, up = 2 };

void put32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift));
    }
}

void writeChunk(std::FILE* file, const char* type, const std::string& data) {
    std::string chunk;
    put32(chunk, static_cast<uint32_t>(data.size()));
    chunk += type;
    chunk += data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4),
                            static_cast<uInt>(chunk.size() - 4));
    put32(chunk, static_cast<uint32_t>(crc));
    std::fwrite(chunk.data(), 1, chunk.size(), file);
}

// The filter byte and pixels of row y, as deflate is to compress them.
void makeRow(std::vector<uint8_t>& row, int width, int y) {
    std::fill(row.begin(), row.end(), 0);
    if (y % bandRows != 0) {
        row[0] = up;
        return;
    }
    row[0] = none;
    const int band = y / bandRows;
    for (int x = 0; x < width; ++x) {
        const auto level = static_cast<uint8_t>(x * 255 / width);
        uint8_t* pixel = &row[1 + static_cast<size_t>(x) * 3];
        pixel[0] = band % 3 == 0 ? level : static_cast<uint8_t>(band * 40);
        pixel[1] = band % 3 == 1 ? level : static_cast<uint8_t>(255 - band * 20);
        pixel[2] = band % 3 == 2 ? level : 128;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bigpng WIDTH HEIGHT OUTPUT.png\n");
        return 1;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "bigpng: sides must be 1 or more\n");
        return 1;
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, file);
    std::string header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    writeChunk(file, "IHDR", header);

    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<uint8_t> row(1 + static_cast<size_t>(width) * 3);
    std::vector<uint8_t> out(1 << 20);
    for (int y = 0; y < height; ++y) {
        makeRow(row, width, y);
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        const int flush = y == height - 1 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            const size_t made = out.size() - stream.avail_out;
            if (made > 0) {
                writeChunk(file, "IDAT", std::string(out.begin(), out.begin() + made));
            }
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    writeChunk(file, "IEND", "");
    return std::fclose(file) == 0 ? 0 : 1;
}
