// One typical frame of the game (board, blocks, HUD icons, rotated hint arrows, fill-cropped
// images, cached texts) at 1080 x 1920 on SDL's software renderer into an offscreen surface:
// through SdlRenderer, and as the fastest bare loop of SDL calls over textures made
// beforehand. Also the first frame of a new renderer, the cost of refilling the frame's draw
// list, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "platform/render/DrawList.h"
#include "platform/render/SpriteRasterizer.h"
#include "platform/text/TextBlock.h"
#include "platform/backends/sdl/SdlRenderer.h"

namespace vorlix {
namespace {

// One fixed Scene is drawn in two ways. OurFrame turns it into a DrawList for SdlRenderer on every
// frame, while BareFrame does its rasterising, tinting and text rendering once in its constructor
// and then only replays SDL calls. Setup owns both with a renderer each, draws them a few times to
// warm them up and compares the pixels. Most benchmarks share one Setup through Shared, so they
// measure warm frames; the first-frame benchmark makes its own renderer on every iteration
// instead.
constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;

// The crop is in fractions of dest, not pixels, and the rotation is in degrees about the centre of
// dest. Sprite::None stands for a plain filled rectangle.
struct Item {
    Sprite sprite;
    Rect dest;
    Color color;
    Rect crop = FULL_CROP;
    float rotation = 0.0f;
};

// The text is centred in a box of size `box` whose top left corner is `at`.
struct Label {
    std::string text;
    int size;
    Vector2 box;
    Vector2 at;
    Color color;
};

// The picture: an 8 x 8 board less four corners (60 cells: painted tiles in two shaded
// colours, some half painted, walls), two blocks, a teleport ring, the HUD's icons and level
// buttons, backdrop particles, a partly filled win mark, five hint arrows (three turned) and
// a dozen labels.
struct Scene {
    Color clear = Color::Hex(0x2B2D42);
    std::vector<Item> items;
    std::vector<Label> labels;

    // The order of the list is the order of drawing in both frames, so the panel comes first and
    // whatever lies on top of it comes later. The result is 94 items and 12 labels.
    Scene() {
        const Color tile1 = Color::Hex(0xEF476F);
        const Color tile2 = Color::Hex(0x06D6A0);
        const Color wall = Color::Hex(0x3A3D5C);
        items.push_back({Sprite::None, {60, 420, 960, 960}, Color::Hex(0x24263A)});
        int n = 0;
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                // Corners are skipped before n is raised, so n runs from 1 to 60 over the cells
                // that are really there.
                if ((row == 0 || row == 7) && (col == 0 || col == 7)) {
                    continue;
                }
                // Cells are 110 wide at a pitch of 120, which leaves gaps of 10. The last column
                // ends at 65 + 840 + 110 = 1015, 5 short of the panel's right edge at 1020,
                // matching the 5 on the left.
                const Rect r{65.0f + col * 120.0f, 425.0f + row * 120.0f, 110, 110};
                ++n;
                // Six of the 60 cells become walls (n = 10, 20 up to 60) and skip the shading
                // below.
                if (n % 10 == 0) {
                    items.push_back({Sprite::None, r, wall});
                    continue;
                }
                // Every painted tile has its own slight shade.
                const float shade = 0.96f + 0.04f * static_cast<float>((n * 37) % 11) / 10.0f;
                // (n * 37) % 11 steps through eleven values, so the shade lies between 0.96 and
                // 1.00: n = 1 gives 4 and a shade of 0.976. The varied colours matter to the bare
                // frame, which needs a separate texture for each.
                Color c = (n % 3 ? tile1 : tile2) * shade;
                // Shading is meant for the colour alone; the tile stays opaque whatever the
                // scaling does to alpha.
                c.a = 1.0f;
                Item tile{Sprite::Cell, r, c};
                // Picks n = 4, 13, 22, 31, 49 and 58 (40 is already a wall). These tiles exercise
                // cropping and blending together.
                if (n % 9 == 4) {
                    tile.crop = FillCrop(FillMethod::Horizontal, FillOrigin::Left, 0.5f);
                    tile.color.a = 0.5f;
                }
                items.push_back(tile);
            }
        }
        // Blocks and ring use the cell grid's own numbers: x = 305 is column 2 (65 + 2 * 120) and
        // y = 665 is row 2.
        items.push_back({Sprite::Block, {305, 665, 110, 110}, Color::Hex(0xFFD166)});
        items.push_back({Sprite::Block, {665, 905, 110, 110}, Color::Hex(0x118AB2)});
        items.push_back(
            {Sprite::TeleportRing, {545, 545, 110, 110}, Color::White().WithAlpha(0.8f)});

        const Sprite icons[] = {Sprite::Restart,     Sprite::Hints,       Sprite::Share,
                                Sprite::SoundOn,     Sprite::SignIn,      Sprite::Leaderboard,
                                Sprite::ChevronLeft, Sprite::ChevronRight};
        for (int i = 0; i < 8; ++i) {
            items.push_back({icons[i], {60.0f + i * 125.0f, 80, 96, 96}, Color::Hex(0xEDF2F4)});
        }
        // Ten buttons at a pitch of 102, of which only the fourth is opaque. The number labels
        // further down use the same positions and box size, so each number is centred on its
        // button.
        for (int i = 0; i < 10; ++i) {
            items.push_back({Sprite::Cell,
                             {40.0f + i * 102.0f, 1560, 92, 92},
                             Color::Hex(0x8D99AE, i == 3 ? 1.0f : 0.6f)});
        }
        // Backdrop particles drifting over the board.
        for (int i = 0; i < 6; ++i) {
            items.push_back({Sprite::Particle,
                             {100.0f + i * 150.0f, 300.0f + (i % 3) * 420.0f, 40, 40},
                             Color::White().WithAlpha(0.3f)});
        }
        items.push_back({Sprite::Win, {440, 200, 200, 200}, Color::Hex(0x06D6A0), FULL_CROP});
        items.back().crop = FillCrop(FillMethod::Vertical, FillOrigin::Bottom, 0.6f);
        // Three of the five turns are not zero, so both the rotated and the plain copy path are
        // used.
        const float turns[] = {0.0f, 90.0f, 270.0f, 180.0f, 0.0f};
        for (int i = 0; i < 5; ++i) {
            items.push_back({Sprite::Arrow,
                             {290.0f + i * 100.0f, 1420, 80, 80},
                             Color::Hex(0xEDF2F4, i == 2 ? 1.0f : 0.4f),
                             FULL_CROP,
                             turns[i]});
        }

        labels.push_back({"Level 124", 72, {600, 90}, {240, 1700}, Color::Hex(0xEDF2F4)});
        labels.push_back({"Tap to continue", 40, {600, 60}, {240, 1800}, Color::Hex(0xEDF2F4)});
        for (int i = 0; i < 10; ++i) {
            labels.push_back({std::to_string(120 + i),
                              32,
                              {92, 92},
                              {40.0f + i * 102.0f, 1560},
                              Color::Hex(0x2B2D42)});
        }
    }
};

// The draw list a canvas would hand over, refilled every frame as it would be.
struct OurFrame {
    // Kept between frames: the text, size and alignment are set once in the constructor, and Fill
    // only places the blocks.
    std::vector<TextBlock> texts;
    DrawList list;

    explicit OurFrame(const Scene& scene) : texts(scene.labels.size()) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Label& label = scene.labels[i];
            texts[i].SetText(label.text);
            texts[i].SetFontSize(label.size);
            texts[i].SetBoxSize(label.box);
            texts[i].SetAlignment(TextAnchor::MiddleCenter);
        }
    }

    // Must be given the scene the constructor saw, because texts[i] is paired with scene.labels[i]
    // by index. Labels are added after the items and so lie on top of the buttons.
    void Fill(const Scene& scene) {
        list.Clear();
        list.SetClearColor(scene.clear);
        for (const Item& item : scene.items) {
            DrawCommand command = DrawCommand::SpriteAt(item.sprite, item.dest, item.color);
            command.Cropped(item.crop);
            if (item.rotation != 0.0f) {
                command.Rotated(item.rotation, item.dest.Center());
            }
            list.Add(command);
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            list.AddText(texts[i], scene.labels[i].at, scene.labels[i].color);
        }
    }
};

// The same picture as precomputed SDL calls over textures made once: one pre-tinted
// texture per sprite, size and colour, one texture per label.
class BareFrame {
public:
    // Does the costly work ahead of time and leaves one Op for each item and label. The renderer
    // is not owned and must outlive this object, whose destructor still destroys textures made
    // with it.
    BareFrame(SDL_Renderer* renderer, SdlFonts& fonts, const Scene& scene, TextMeasurer& measurer)
        : mRenderer(renderer) {
        const Color clear = scene.clear;
        mClear = {Color::ToByte(clear.r), Color::ToByte(clear.g), Color::ToByte(clear.b), 255};
        for (const Item& item : scene.items) {
            Op op;
            const int w = static_cast<int>(item.dest.width);
            const int h = static_cast<int>(item.dest.height);
            // Both edges are rounded and then subtracted, rather than rounding the size, so the
            // cropped part ends on the pixel where its edge falls. A crop from 0.4 to 1 on a
            // height of 200 gives sy = 80 and sh = 120.
            const int sx = static_cast<int>(std::lround(item.crop.x * w));
            const int sy = static_cast<int>(std::lround(item.crop.y * h));
            const int sw = static_cast<int>(std::lround(item.crop.Right() * w)) - sx;
            const int sh = static_cast<int>(std::lround(item.crop.Bottom() * h)) - sy;
            op.src = {sx, sy, sw, sh};
            // Shifted by the crop's offset, so the visible part stays where it was in the full
            // picture and is copied without scaling.
            op.dst = {static_cast<int>(item.dest.x) + sx, static_cast<int>(item.dest.y) + sy, sw,
                      sh};
            // Alpha is kept out of the texture and applied while drawing, so items that differ
            // only in alpha can share one texture.
            op.alpha = item.color.AlphaByte();
            op.angle = item.rotation;
            const Color c = item.color;
            op.rgba = {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), op.alpha};
            // Without a sprite the texture stays null, which Draw takes as a filled rectangle.
            if (item.sprite != Sprite::None) {
                op.texture = Tinted(item.sprite, w, h, c.Rgb24());
            }
            mOps.push_back(op);
        }
        for (const Label& label : scene.labels) {
            TextBlock block;
            block.SetText(label.text);
            block.SetFontSize(label.size);
            block.SetBoxSize(label.box);
            block.SetAlignment(TextAnchor::MiddleCenter);
            // Only the first line is used, so a label in the scene has to fit its box on one line.
            const TextLineInfo& line = block.Layout(measurer).lines[0];
            const SDL_Color color{Color::ToByte(label.color.r), Color::ToByte(label.color.g),
                                  Color::ToByte(label.color.b), 255};
            SDL_Surface* surface = TTF_RenderUTF8_Blended(fonts.Get(FONT_REGULAR, label.size),
                                                          label.text.c_str(), color);
            Op op;
            // The texture has its own copy of the pixels, so the surface can be freed once its
            // width and height have been read.
            op.texture = SDL_CreateTextureFromSurface(renderer, surface);
            op.src = {0, 0, surface->w, surface->h};
            op.dst = {static_cast<int>(label.at.x + line.x), static_cast<int>(label.at.y + line.y),
                      surface->w, surface->h};
            SDL_FreeSurface(surface);
            mTextures.push_back(op.texture);
            mOps.push_back(op);
        }
    }
    // Goes through mTextures and not mOps, because several ops may point to the same texture and
    // it must be destroyed once.
    ~BareFrame() {
        for (SDL_Texture* texture : mTextures) {
            SDL_DestroyTexture(texture);
        }
    }

    void Draw() {
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(mRenderer, mClear.r, mClear.g, mClear.b, 255);
        SDL_RenderClear(mRenderer);
        for (const Op& op : mOps) {
            if (!op.texture) {
                // Opaque fills skip blending, which gives the same pixels for less work. The mode
                // stays set on the renderer, so each fill sets its own.
                SDL_SetRenderDrawBlendMode(
                    mRenderer, op.alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(mRenderer, op.rgba.r, op.rgba.g, op.rgba.b, op.rgba.a);
                SDL_RenderFillRect(mRenderer, &op.dst);
                continue;
            }
            // The alpha belongs to the texture, not to the call, so it is set before every copy.
            // The five arrows share one texture, and the third is opaque while the others are at
            // 0.4.
            SDL_SetTextureAlphaMod(op.texture, op.alpha);
            if (op.angle != 0.0f) {
                const SDL_FRect dst{static_cast<float>(op.dst.x), static_cast<float>(op.dst.y),
                                    static_cast<float>(op.dst.w), static_cast<float>(op.dst.h)};
                // A null centre turns the picture about the middle of dst. That matches the centre
                // of dest used in OurFrame as long as a turned item is not cropped too, which
                // holds for the arrows.
                SDL_RenderCopyExF(mRenderer, op.texture, &op.src, &dst, op.angle, nullptr,
                                  SDL_FLIP_NONE);
            } else {
                SDL_RenderCopy(mRenderer, op.texture, &op.src, &op.dst);
            }
        }
        SDL_RenderPresent(mRenderer);
    }

private:
    // One prepared call. With a null texture only dst and rgba are used; otherwise rgba is ignored
    // and src, dst, alpha and angle describe the copy.
    struct Op {
        SDL_Texture* texture = nullptr;
        SDL_Rect src{};
        SDL_Rect dst{};
        SDL_Color rgba{};
        std::uint8_t alpha = 255;
        float angle = 0.0f;
    };

    // Returns the texture for this sprite, size and colour, making it on first request. The size
    // is part of the key because the sprite is rasterised at exactly the size it is shown, so no
    // copy needs scaling.
    SDL_Texture* Tinted(Sprite sprite, int w, int h, std::uint32_t rgb) {
        const auto key = std::make_tuple(sprite, w, h, rgb);
        if (auto it = mTinted.find(key); it != mTinted.end()) {
            return it->second;
        }
        Bitmap mask;
        SpriteRasterizer::Rasterize(sprite, w, h, mask);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        const std::uint8_t* p = mask.data();
        for (std::uint32_t& out : pixels) {
            // Adding 127 before dividing rounds to the nearest value: 128 * 239 = 30592 gives 120,
            // where plain division would cut 119.97 down to 119.
            const std::uint32_t r = (p[0] * ((rgb >> 16) & 0xFF) + 127) / 255;
            const std::uint32_t g = (p[1] * ((rgb >> 8) & 0xFF) + 127) / 255;
            const std::uint32_t b = (p[2] * (rgb & 0xFF) + 127) / 255;
            // The mask's alpha goes in unchanged, in the top byte as ARGB8888 wants it.
            out = (std::uint32_t{p[3]} << 24) | (r << 16) | (g << 8) | b;
            p += 4;
        }
        SDL_Texture* texture =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        mTinted.emplace(key, texture);
        mTextures.push_back(texture);
        return texture;
    }

    SDL_Renderer* mRenderer;
    SDL_Color mClear{};
    std::vector<Op> mOps;
    // Only for finding textures again; mTextures is the list that owns them, the label textures
    // included.
    std::map<std::tuple<Sprite, int, int, std::uint32_t>, SDL_Texture*> mTinted;
    std::vector<SDL_Texture*> mTextures;
};

// The order of the members matters. The scene comes first because both frames read it while being
// built, and bareTarget comes before bare, so that its renderer exists when the textures are made
// and is still there when they are destroyed.
struct Setup {
    Scene scene;
    std::unique_ptr<SdlRenderer> renderer = SdlRenderer::Offscreen(WIDTH, HEIGHT);
    OurFrame ours{scene};
    // The bare loop draws through a second software renderer of its own, so neither shares
    // the other's textures.
    std::unique_ptr<SdlRenderer> bareTarget = SdlRenderer::Offscreen(WIDTH, HEIGHT);
    BareFrame bare{bareTarget->sdlRenderer(), bareTarget->fonts(), scene,
                   bareTarget->textMeasurer()};

    // Stays at -1 if either picture could not be read back, so 0 really means that they were
    // compared and matched.
    int differingPixels = -1;  // between the two pictures, a check that both draw the same

    Setup() {
        // Also warms both sides, so that the benchmarks sharing this object start after the
        // first-frame work.
        for (int i = 0; i < 3; ++i) {
            DrawOurs();
            bare.Draw();
        }
        Bitmap a;
        Bitmap b;
        if (renderer->ReadPixels(a) && bareTarget->ReadPixels(b)) {
            differingPixels = 0;
            for (int y = 0; y < HEIGHT; ++y) {
                for (int x = 0; x < WIDTH; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        // Differences of up to 8 in a channel are let through, and alpha is not
                        // compared. The break counts a pixel once however many channels differ:
                        // differences of 3, 9 and 20 add 1.
                        if (std::abs(a.At(x, y)[c] - b.At(x, y)[c]) > 8) {
                            ++differingPixels;
                            break;
                        }
                    }
                }
            }
        }
    }
    // Refilling the list is part of the frame, so our timings include it, while the bare frame has
    // no such step.
    void DrawOurs() {
        ours.Fill(scene);
        renderer->DrawFrame(ours.list);
        renderer->EndFrame();
    }
};

// Built on the first call and kept until the program ends. Callers fetch it before their loop, so
// its construction is not timed.
Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_OurFrame(benchmark::State& state) {
    Setup& setup = Shared();
    std::int64_t frames = 0;
    // Read after Shared, so the allocations made while building the setup are not counted.
    const std::int64_t before = bench::AllocationCount();
    for (auto _ : state) {
        setup.DrawOurs();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
    state.counters["draws"] = static_cast<double>(setup.ours.list.size());
    state.counters["differing_pixels"] = setup.differingPixels;
}
BENCHMARK(BM_OurFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareSdlFrame(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        setup.bare.Draw();
    }
}
BENCHMARK(BM_BareSdlFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Both frames in turn, so the machine's load drifts alike for each: the ratio to check
// against the 1.3 budget.
void BM_OursOverBare(benchmark::State& state) {
    Setup& setup = Shared();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        setup.DrawOurs();
        // Ends our share and starts the bare one, so nothing falls between the two.
        const auto t1 = Clock::now();
        setup.bare.Draw();
        const auto t2 = Clock::now();
        ours += t1 - t0;
        bare += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
    state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bare).count() / n;
    // The ratio of the summed times, not a mean of the ratios per frame, so a single odd frame
    // weighs no more than its own duration. 6 ms against 5 ms gives 1.2.
    state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(bare.count());
}
BENCHMARK(BM_OursOverBare)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Start-up's share of the drawing layer: a new renderer (fonts read and opened) drawing the
// scene's first frame, every sprite rasterised and every label rendered on the way.
void BM_FirstFrame(benchmark::State& state) {
    const Scene scene;
    for (auto _ : state) {
        // The renderer and the frame live for one iteration, so every pass starts with nothing
        // cached. Their destruction at the end of the body is timed as well.
        std::unique_ptr<SdlRenderer> renderer = SdlRenderer::Offscreen(WIDTH, HEIGHT);
        OurFrame frame(scene);
        frame.Fill(scene);
        renderer->DrawFrame(frame.list);
        renderer->EndFrame();
        // Overwritten on each pass, so it reports the last renderer alone and not a sum.
        state.counters["sprites_rasterized"] = renderer->stats().spritesRasterized;
    }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the canvas's side of a frame costs at the drawing layer: refilling the draw list.
void BM_FillDrawList(benchmark::State& state) {
    Setup& setup = Shared();
    std::int64_t frames = 0;
    const std::int64_t before = bench::AllocationCount();
    for (auto _ : state) {
        setup.ours.Fill(setup.scene);
        // Keeps the compiler from dropping the fill, as nothing here draws the list.
        benchmark::DoNotOptimize(setup.ours.list.commands().data());
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_FillDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
