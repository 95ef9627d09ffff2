/*
 * Encodes a bitmap as a PNG held in a string. Each row is copied at the output's channel count,
 * run through the five PNG filters, and the cheapest result is stored behind its filter byte. The
 * filtered picture is then compressed in one zlib call and wrapped in chunks. The output is
 * cleared at the start and filled only after compression succeeds, so a failed call leaves it
 * empty.
 */
#include "platform/services/share/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

// PNG integers go most significant byte first: 258 is written as 00 00 01 02.
void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void AppendChunk(std::string& png, std::string_view type, std::string_view body) {
    AppendBigEndian(png, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = png.size();
    png.append(type);
    png.append(body);
    // The CRC covers the type and the body, not the length.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(png.data() + start),
                static_cast<uInt>(png.size() - start));
    AppendBigEndian(png, static_cast<std::uint32_t>(crc));
}

// Returns whichever neighbour (a left, b above, c above left) is nearest to a + b - c, with ties
// going to a, then b, as decoders expect. For 10, 20 and 12 the estimate is 18, the distances are
// 8, 2 and 6, and the result is 20.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The row as PNG filter `type` makes it, from the row and the one above (zeros for the first).
void FilterRow(int type, const std::uint8_t* row, const std::uint8_t* above, int bytes,
               int channels, std::uint8_t* out) {
    for (int i = 0; i < bytes; ++i) {
        // The left neighbour is the same channel of the previous pixel, hence the step of
        // `channels`; the first pixel has none and uses zero.
        const int a = i >= channels ? row[i - channels] : 0;
        const int b = above[i];
        const int c = i >= channels ? above[i - channels] : 0;
        int predicted = 0;
        switch (type) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            // Summed as int, so 200 and 100 average to 150 instead of wrapping at 256.
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default: break;
        }
        // The difference is kept modulo 256 and a decoder adds the prediction back: 5 - 10 is
        // stored as 251.
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
    }
}

// The sum of a filtered row's bytes taken as signed: the usual guess at what deflates best.
long Cost(const std::uint8_t* filtered, int bytes) {
    long sum = 0;
    for (int i = 0; i < bytes; ++i) {
        // Small differences either way count as cheap: 251 is -5 as a signed byte and adds 5.
        sum += std::abs(static_cast<int>(static_cast<std::int8_t>(filtered[i])));
    }
    return sum;
}

}  // namespace

bool PngWriter::Encode(const Bitmap& pixels, std::string& png, Alpha alpha) {
    png.clear();
    if (pixels.empty()) {
        Log::Error("PNG: nothing to encode");
        return false;
    }
    // Keep still gives RGB when the bitmap does not have four channels. The copy below reads this
    // many bytes from each source pixel.
    const int channels = alpha == Alpha::Keep && pixels.channels() == 4 ? 4 : 3;
    const int width = pixels.width();
    const int height = pixels.height();
    const int rowBytes = width * channels;

    // Each row: its filter's byte, then the filtered bytes.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(rowBytes + 1) * height);
    std::vector<std::uint8_t> row(rowBytes);
    std::vector<std::uint8_t> above(rowBytes, 0);
    std::array<std::vector<std::uint8_t>, 5> tries;
    for (auto& candidate : tries) {
        candidate.resize(rowBytes);
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = pixels.At(0, y);
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < channels; ++k) {
                row[x * channels + k] = source[x * pixels.channels() + k];
            }
        }
        int best = 0;
        long bestCost = 0;
        for (int type = 0; type < 5; ++type) {
            FilterRow(type, row.data(), above.data(), rowBytes, channels, tries[type].data());
            const long cost = Cost(tries[type].data(), rowBytes);
            // Type 0 sets the first cost; the strict comparison then leaves a tie with the lower
            // type.
            if (type == 0 || cost < bestCost) {
                best = type;
                bestCost = cost;
            }
        }
        std::uint8_t* out = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        out[0] = static_cast<std::uint8_t>(best);
        std::copy(tries[best].begin(), tries[best].end(), out + 1);
        // Filters predict from unfiltered bytes, so this row becomes the next one's `above`; the
        // buffer swapped in is overwritten in full.
        row.swap(above);
    }

    // The worst-case size, so compress2 has room for any input; it replaces packedSize with the
    // length used, to which the string is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
                                 static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION);
    if (status != Z_OK) {
        Log::Error("PNG: zlib could not compress the picture (" + std::to_string(status) + ")");
        return false;
    }
    packed.resize(packedSize);

    png.assign("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    header.push_back(8);                                         // bits per channel
    header.push_back(static_cast<char>(channels == 4 ? 6 : 2));  // RGBA or RGB
    header.append(3, '\0');  // deflate, adaptive filters, no interlace
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", "");
    return true;
}

}  // namespace vorlix
