// The game's PNG writer, read back by an independent reader (SDL2_image over libpng): every
// pixel of pictures that make each row filter win somewhere, RGB and RGBA.
#include "platform/services/share/PngWriter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Random.h"

namespace vorlix {
namespace {

// Flat areas, gradients both ways and noise: None, Sub, Up, Average and Paeth all find rows.
Bitmap Picture(int width, int height, int channels) {
    Bitmap pixels(width, height, channels);
    // The fixed seed starts each picture from the same random sequence.
    Random random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.At(x, y);
            const bool noisy = y % 7 == 3;
            p[0] = static_cast<std::uint8_t>(noisy ? random.Range(0, 256) : x * 3);
            p[1] = static_cast<std::uint8_t>(noisy ? random.Range(0, 256) : y * 5);
            p[2] = static_cast<std::uint8_t>(y < height / 2 ? 200 : x * y);
            if (channels == 4) {
                // Alpha climbs from 0 at the left edge to 255 at the right: at width 97, x = 48
                // gives 48 * 255 / 96 = 127. The width must be at least 2.
                p[3] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            }
        }
    }
    return pixels;
}

// Owns the surface and frees it, so it is filled by reference and not copied: a copy would free
// the same surface twice.
struct Decoded {
    int colourType = -1;
    SDL_Surface* surface = nullptr;  // RGBA32
    ~Decoded() { SDL_FreeSurface(surface); }
};

// ASSERT macros need a void function, hence the out parameter. They only leave this function, so
// the caller wraps the call in ASSERT_NO_FATAL_FAILURE.
void Decode(const std::string& png, Decoded& out) {
    // The signature (8 bytes) and the IHDR chunk (4 + 4 + 13 + 4) make 33, which keeps the fixed
    // offsets below in range. Width and height fill bytes 16 to 23, so bit depth is at 24 and
    // colour type at 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png[24], 8) << "bit depth";
    out.colourType = png[25];
    SDL_RWops* in = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* loaded = IMG_LoadPNG_RW(in);
    SDL_RWclose(in);
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    out.surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(out.surface, nullptr);
}

TEST(PngWriterTest, EveryPixelReadsBackAsWrittenInRgbAndRgba) {
    struct Case {
        int channels;
        PngWriter::Alpha alpha;
        int colourType;
    };
    // Colour type 6 (RGBA) needs both a fourth channel and Keep; the other three pairs give type 2
    // (RGB).
    for (const Case c : {Case{3, PngWriter::Alpha::Drop, 2}, Case{4, PngWriter::Alpha::Drop, 2},
                         Case{4, PngWriter::Alpha::Keep, 6}, Case{3, PngWriter::Alpha::Keep, 2}}) {
        const Bitmap pixels = Picture(97, 61, c.channels);
        std::string png;
        ASSERT_TRUE(PngWriter::Encode(pixels, png, c.alpha));
        Decoded decoded;
        ASSERT_NO_FATAL_FAILURE(Decode(png, decoded));
        EXPECT_EQ(decoded.colourType, c.colourType) << c.channels << " channels";
        ASSERT_EQ(decoded.surface->w, 97);
        ASSERT_EQ(decoded.surface->h, 61);
        int wrong = 0;
        for (int y = 0; y < 61; ++y) {
            // Rows lie `pitch` bytes apart, which may be more than 97 * 4.
            const auto* row = static_cast<const std::uint8_t*>(decoded.surface->pixels) +
                              y * decoded.surface->pitch;
            for (int x = 0; x < 97; ++x) {
                const std::uint8_t* want = pixels.At(x, y);
                // A file without alpha decodes as opaque, whatever the source's fourth channel
                // held.
                const int alpha = c.colourType == 6 ? want[3] : 255;
                wrong += row[x * 4] != want[0] || row[x * 4 + 1] != want[1] ||
                         row[x * 4 + 2] != want[2] || row[x * 4 + 3] != alpha;
            }
        }
        EXPECT_EQ(wrong, 0) << c.channels << " channels, colour type " << c.colourType;
    }
}

TEST(PngWriterTest, AnEmptyPictureIsRefusedWithAReason) {
    LogCapture log;
    // Starts filled, so the check below shows that a refusal also clears the output.
    std::string png = "old";
    EXPECT_FALSE(PngWriter::Encode(Bitmap(), png));
    EXPECT_TRUE(png.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace vorlix
