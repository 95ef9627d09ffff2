// vorlix-icon: draws the desktop icon at the sizes given, from the game's own sprites and its
// first colour set, into PNG files; the build runs it, so no image is kept in the tree.
//   vorlix-icon DIR SIZE...   writes DIR/vorlix-SIZE.png
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/render/Bitmap.h"
#include "platform/base/Color.h"
#include "platform/render/SpriteRasterizer.h"
#include "platform/backends/sdl/SdlPng.h"

namespace {

using vorlix::Bitmap;
using vorlix::Color;
using vorlix::Sprite;

// The dusk colour set: backdrop, board, the two blocks' paint.
constexpr Color BACKGROUND = Color::Hex(0x1E2235);
constexpr Color BOARD = Color::Hex(0x2C3252);
constexpr Color FIRST = Color::Hex(0xFF7A59);
constexpr Color SECOND = Color::Hex(0xFFD166);

// Lays `sprite`, tinted, over `canvas` at the given rectangle (straight alpha, "over").
void Draw(Bitmap& canvas, Sprite sprite, int left, int top, int size, Color tint) {
    Bitmap shape;
    vorlix::SpriteRasterizer::Rasterize(sprite, size, size, shape);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* s = shape.At(x, y);
            std::uint8_t* d = canvas.At(left + x, top + y);
            const float sa = s[3] / 255.0f;
            const float da = d[3] / 255.0f;
            const float a = sa + da * (1.0f - sa);
            if (a <= 0.0f) {
                continue;
            }
            const float channels[3] = {tint.r, tint.g, tint.b};
            for (int c = 0; c < 3; ++c) {
                const float src = s[c] / 255.0f * channels[c];
                const float dst = d[c] / 255.0f;
                d[c] = Color::ToByte((src * sa + dst * da * (1.0f - sa)) / a);
            }
            d[3] = Color::ToByte(a);
        }
    }
}

// A 3 by 3 board on the backdrop: the first block has painted an L into its corner, the
// second has just started.
Bitmap DrawIcon(int size) {
    Bitmap canvas(size, size, 4);
    Draw(canvas, Sprite::Cell, 0, 0, size, BACKGROUND);
    const int margin = size * 14 / 100;
    const int gap = std::max(1, size * 3 / 100);
    const int cell = (size - 2 * margin - 2 * gap) / 3;
    const int origin = (size - (3 * cell + 2 * gap)) / 2;
    // Row by row from the top: 0 unpainted, 1 and 2 painted by that block, upper case its block.
    constexpr std::string_view LAYOUT = "110" "102" "1AB";
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const char mark = LAYOUT[static_cast<std::size_t>(row * 3 + column)];
            const int x = origin + column * (cell + gap);
            const int y = origin + row * (cell + gap);
            const bool first = mark == '1' || mark == 'A';
            const bool painted = mark != '0';
            Draw(canvas, Sprite::Cell, x, y, cell, painted ? (first ? FIRST : SECOND) : BOARD);
            if (mark == 'A' || mark == 'B') {
                const int inset = cell / 8;
                const Color block = mark == 'A' ? FIRST : SECOND;
                Draw(canvas, Sprite::Block, x + inset, y + inset, cell - 2 * inset,
                     block * Color(1.08f, 1.08f, 1.08f, 1.0f));
            }
        }
    }
    return canvas;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: vorlix-icon DIR SIZE...\n";
        return 2;
    }
    const std::string dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string_view text = argv[i];
        int size = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (error != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) {
            std::cerr << "vorlix-icon: a size is from 16 to 1024 pixels, not '" << text << "'\n";
            return 2;
        }
        const std::string path = dir + "/vorlix-" + std::string(text) + ".png";
        if (!vorlix::SdlPng::SaveWithAlpha(DrawIcon(size), path)) {
            return 1;
        }
    }
    return 0;
}
