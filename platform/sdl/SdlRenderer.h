#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawHistory.h"
#include "platform/render/Renderer.h"
#include "platform/sdl/SdlFonts.h"

namespace vorlix {

// The renderer on an SDL_Renderer: a window's, or the software renderer over an offscreen
// surface (headless). It draws the way that is fast on the renderer it has:
//
// - Sprites come from SpriteRasterizer at their drawn size (see SpriteSizing) and live as
//   textures. On the software renderer each tint colour gets its own pre-tinted texture,
//   since colour modulation there is three times slower than a plain copy; on a GPU
//   renderer one white texture per size is colour-modulated. A colour not seen on the
//   frame before (a colour animation) is modulated from the white texture until it holds
//   still, so an animated tint builds no texture per frame. Alpha (element and group
//   alpha) always goes through the texture's alpha modulation.
// - Fill amounts crop the source and the destination alike; unrotated sprites at their
//   texture's size are copied 1:1 on whole pixels; rotation uses RenderCopyEx.
// - Only the part of a sprite that can reach the screen is drawn, and a sprite wholly off
//   screen makes no texture. A turned sprite still costs in proportion to that part on the
//   software renderer (the turned copy is built per draw): keep large turned shapes plain
//   rectangles, which are filled directly.
// - Each line of text is a texture, rendered once when its text, font, size or colour
//   first appears and reused after (a colour that changes every frame is modulated from a
//   white line instead); nothing is rendered with SDL_ttf on a frame that shows nothing
//   new.
// - Plain rectangles are filled directly (rotated ones as two triangles).
//
// Textures unused for EVICT_AFTER_FRAMES frames are freed.
class SdlRenderer : public Renderer {
    static constexpr std::uint32_t WHITE = 0xFFFFFFu;

public:
    enum class TintMode { PreTinted, ColorMod };

    static constexpr std::uint64_t EVICT_AFTER_FRAMES = 600;
    // Larger sprites are scaled up from the biggest bucket (cache keys hold 12 bits a side).
    static constexpr int MAX_EXACT_SIZE = 4095;

    // A renderer for a window: accelerated with vsync when available, else software.
    // `software` forces SDL's software renderer. Null (and an error in the log) on failure.
    static std::unique_ptr<SdlRenderer> ForWindow(SDL_Window* window, bool software = false);
    // SDL's software renderer over an offscreen surface of this size; needs no video
    // subsystem, so it is what the headless mode draws with. Null on failure.
    static std::unique_ptr<SdlRenderer> Offscreen(int width, int height);

    // Draws with a renderer made elsewhere, which must outlive this object.
    explicit SdlRenderer(SDL_Renderer* renderer, std::unique_ptr<SdlFonts> fonts = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    int outputWidth() const override;
    int outputHeight() const override;
    void BeginFrame(const Color& clearColor) override;
    using Renderer::Draw;
    void Draw(const DrawCommand& command) override;
    void EndFrame() override;
    bool ReadPixels(Bitmap& out) override;
    TextMeasurer& textMeasurer() override { return *mFonts; }

    bool SavePng(const std::string& path) override;

    SdlFonts& fonts() { return *mFonts; }
    SDL_Renderer* sdlRenderer() const { return mRenderer; }
    // The offscreen target surface; null for a window.
    SDL_Surface* surface() const { return mSurface; }
    bool software() const { return mSoftware; }

    TintMode tintMode() const { return mTintMode; }
    // Chosen from the renderer at creation; changing it drops the sprite textures.
    void SetTintMode(TintMode mode);
    // Exact-size sprite bitmaps from the first frame a size is drawn on instead of the
    // second (for single-frame captures; animations then rasterise every frame).
    void SetExactSizesAtOnce(bool atOnce) { mExactAtOnce = atOnce; }

    // Work done since creation, for tests and benchmarks.
    struct Stats {
        int spritesRasterized = 0;
        int spriteTextures = 0;
        int textTextures = 0;
        int scaledSpriteDraws = 0;
        int colorModDraws = 0;  // drawn from a white texture with colour modulation
        std::size_t textureBytes = 0;
    };
    const Stats& stats() const { return mStats; }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    struct Mask {
        Bitmap bitmap;
        std::uint64_t lastUsed = 0;
    };
    // How a draw gets its colour: from a texture made in `rgb`, or (colorMod) from a white
    // one modulated at draw time. `unsteady`: a colour not seen on the frame before, which
    // is modulated rather than given new textures.
    struct Tint {
        std::uint32_t rgb = 0xFFFFFFu;
        bool colorMod = false;
        bool unsteady = false;
    };
    struct TextTexture {
        Texture texture;
        std::string text;
        std::uint32_t fontAndSize = 0;
        std::uint32_t rgb = 0;
    };

    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface, bool ownsRenderer,
                std::unique_ptr<SdlFonts> fonts);

    void DrawRectangle(const DrawCommand& command);
    void DrawSprite(const DrawCommand& command);
    void DrawText(const DrawCommand& command);
    void DrawTextRun(const DrawCommand& command, std::string_view part, FontId font, int size,
                     const Tint& tint, float left, float top);
    Tint ChooseTint(const Color& color, std::uint64_t historyKey);
    void Modulate(SDL_Texture* texture, const Color& color, bool colorMod);
    const Texture* FindSprite(Sprite sprite, int width, int height, std::uint32_t rgb);
    // The texture of the sprite at this size in the tint (made if missing), or for an
    // unsteady tint the white one, which sets colorMod.
    const Texture* SpriteTexture(Sprite sprite, int width, int height, const Tint& tint,
                                 bool& colorMod);
    static std::uint64_t LineKey(FontId font, int size, std::uint32_t rgb, std::string_view line);
    const Texture* FindLine(FontId font, int size, std::uint32_t rgb, std::string_view line);
    const Texture* MakeLine(FontId font, int size, std::uint32_t rgb, std::string_view line);
    void Evict();
    void DropSpriteTextures();
    void Release(Texture& texture);

    SDL_Renderer* mRenderer;
    SDL_Surface* mSurface;
    bool mOwnsRenderer;
    std::unique_ptr<SdlFonts> mFonts;
    bool mSoftware = false;
    TintMode mTintMode = TintMode::PreTinted;
    bool mExactAtOnce = false;
    bool mWarnedNonFinite = false;
    std::uint64_t mFrame = 0;
    float mOutputWidth = 0.0f;  // of the current frame
    float mOutputHeight = 0.0f;

    std::unordered_map<std::uint64_t, Texture> mSpriteTextures;
    std::unordered_map<std::uint64_t, Mask> mMasks;
    std::unordered_map<std::uint64_t, TextTexture> mTextTextures;
    DrawHistory mHistory;  // sizes and tints drawn on recent frames
    std::vector<std::uint32_t> mUpload;
    std::string mLineScratch;
    Stats mStats;
};

}  // namespace vorlix
