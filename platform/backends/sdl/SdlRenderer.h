#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawHistory.h"
#include "platform/render/Renderer.h"
#include "platform/backends/sdl/SdlFonts.h"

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
// - On the software renderer, where SDL builds a scratch surface for every blended scaled
//   copy and every turned copy, a scaled sprite (a pulsing ring) and a sprite turned by
//   right angles about a whole-pixel pivot (a hint arrow) are drawn from a stretched or
//   turned texture made once and copied 1:1: the same pixels, without the allocations.
// - Only the part of a sprite that can reach the screen is drawn, and a sprite wholly off
//   screen makes no texture. A turned sprite still costs in proportion to that part on the
//   software renderer (the turned copy is built per draw): keep large turned shapes plain
//   rectangles, which are filled directly.
// - Each line of text is a texture, rendered once when its text, font, size or colour
//   first appears and reused after (a colour that changes every frame is modulated from a
//   white line instead); nothing is rendered with SDL_ttf on a frame that shows nothing
//   new.
// - Plain rectangles are filled directly. Turned ones on the software renderer are filled
//   row by row with exactly the pixels SDL's two triangles would cover (blended through
//   a one-colour texture, the way SDL blends a triangle): the same picture without SDL's
//   per-pixel triangle loop and its scratch surface.
// - A frame given whole (DrawFrame) is drawn only where it differs from the frame before:
//   every command is resolved to the SDL call it makes, the calls are compared with the
//   previous frame's, and only the rectangles around those that changed are cleared and
//   drawn again, clipped, and a software window shows only those. That is done on the
//   software renderer, whose surface keeps its pixels; a GL window's back buffer does
//   not, so it draws every frame in full. Scaled and
//   turned copies are never cut by such a rectangle (it grows to hold them), since SDL
//   shifts their sampling when it clips them; so the picture is the one a full redraw
//   makes.
//
// Textures unused for EVICT_AFTER_FRAMES frames are freed.
class SdlRenderer : public Renderer {
    static constexpr std::uint32_t WHITE = 0xFFFFFFu;

public:
    enum class TintMode { PreTinted, ColorMod };

    static constexpr std::uint64_t EVICT_AFTER_FRAMES = 600;
    // Larger sprites are scaled up from the biggest bucket (cache keys hold 12 bits a side).
    static constexpr int MAX_EXACT_SIZE = 4095;

    // A renderer for a window: accelerated with vsync when available, else software (also
    // where GL is only Mesa's software rasteriser).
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
    void DrawFrame(const DrawList& list) override;
    void EndFrame() override;
    bool ReadPixels(Bitmap& out) override;
    TextMeasurer& textMeasurer() override { return *mFonts; }

    bool SavePng(const std::string& path) override;

    SdlFonts& fonts() { return *mFonts; }
    SDL_Renderer* sdlRenderer() const { return mRenderer; }
    // The offscreen target surface; null for a window.
    SDL_Surface* surface() const { return mSurface; }
    bool software() const { return mSoftware; }
    // The window keeps its pixels between frames (a page's canvas with a preserved drawing
    // buffer): only what changed is drawn again, and an unchanged frame draws nothing.
    void setKeepsPixels(bool keeps) { mKeepsPixels = keeps || mSoftware; }
    // At most this many boxes are drawn again in a frame (nearby ones are joined): where each
    // draw call costs more than the pixels it covers, fewer and larger boxes are cheaper.
    void setMaxDamageBoxes(std::size_t boxes) { mMaxDamageBoxes = std::max<std::size_t>(1, boxes); }

    TintMode tintMode() const { return mTintMode; }
    // Chosen from the renderer at creation; changing it drops the sprite textures.
    void SetTintMode(TintMode mode);
    // Exact-size sprite bitmaps from the first frame a size is drawn on instead of the
    // second (for single-frame captures; animations then rasterise every frame).
    void SetExactSizesAtOnce(bool atOnce) { mExactAtOnce = atOnce; }
    // Draws as the renderer did before it tracked changes: every frame in full, turned
    // rectangles as SDL triangles. For comparing pictures and costs in tests and benchmarks.
    void SetReferencePath(bool reference);
    bool referencePath() const { return mReference; }

    // Work done since creation, for tests and benchmarks.
    struct Stats {
        int spritesRasterized = 0;
        int spriteTextures = 0;
        int textTextures = 0;
        int scaledSpriteDraws = 0;
        int colorModDraws = 0;  // drawn from a white texture with colour modulation
        int stretchedTextures = 0;  // made once for scaled copies (ScaledTexture)
        int turnedTextures = 0;     // made once for turned copies (TurnedTexture)
        std::size_t textureBytes = 0;
        int fullFrames = 0;              // frames drawn in full
        int partialFrames = 0;           // frames drawn only where they changed
        int directBlends = 0;            // modulated copies blended by BlendModulated
        std::int64_t redrawnPixels = 0;  // area cleared and drawn again by partial frames
    };
    const Stats& stats() const { return mStats; }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
        std::uint32_t id = 0;   // never reused, so that a call can be compared across frames
        bool readable = false;  // its pixels can be read in place (see BlendModulated)
    };
    // Pixel rectangle, half open: [x0, x1) x [y0, y1).
    struct PixelBox {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        bool operator==(const PixelBox&) const = default;
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
        bool Overlaps(const PixelBox& o) const {
            return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
        }
        bool Holds(const PixelBox& o) const {
            return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1;
        }
        PixelBox United(const PixelBox& o) const {
            return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
        }
        std::int64_t Area() const { return Empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
    };
    // One SDL call a command resolved to. Equal calls on two frames draw the same pixels.
    struct Call {
        enum class Kind : std::uint8_t {
            Fill,
            Copy,
            ScaledCopy,
            TurnedCopy,
            TurnedFill,
            Triangles
        };
        Kind kind = Kind::Fill;
        bool colorMod = false;
        std::uint8_t r = 0;  // the fill colour, or the texture's modulation
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        std::uint8_t a = 0;
        std::uint32_t textureId = 0;
        SDL_Texture* texture = nullptr;
        bool readable = false;
        int src[4] = {};
        float dst[4] = {};
        float angle = 0.0f;
        float center[2] = {};
        float corners[8] = {};  // a turned fill's corners, clockwise from the top left
        PixelBox bounds;        // every pixel the call can touch
        bool operator==(const Call&) const = default;
        // SDL shifts the sampling of these when a clip rectangle cuts them.
        bool ClipSensitive() const {
            return kind == Kind::ScaledCopy || kind == Kind::TurnedCopy || kind == Kind::Triangles;
        }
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

    void StartFrame();
    // Appends the calls `command` makes to mCalls (making textures on the way).
    void Resolve(const DrawCommand& command);
    void ResolveRectangle(const DrawCommand& command);
    void ResolveSprite(const DrawCommand& command);
    void ResolveText(const DrawCommand& command);
    // One run of a line: its own face, shaped in its script and direction.
    void ResolveTextRun(const DrawCommand& command, std::string_view part, FontId font, int size,
                        const Tint& tint, float left, float top);
    void AddCopy(const Texture& texture, const Color& color, bool colorMod, const SDL_Rect& src,
                 const SDL_FRect& dst, bool whole, float angle, SDL_FPoint center);
    void Issue(const Call& call, const PixelBox& clip);
    void FillTurned(const Call& call, const PixelBox& clip);
    bool BlendModulated(const Call& call, const PixelBox& clip);
    void SetSpanColor(const Call& call);
    // The boxes of the output that differ from the frame before; false when the whole
    // frame has to be drawn.
    bool FindDamage();
    static std::size_t CallsUntil(const std::vector<Call>& calls, std::size_t from,
                                  const Call& call);
    void AddDamage(PixelBox box);

    Tint ChooseTint(const Color& color, std::uint64_t historyKey);
    const Texture* FindSprite(Sprite sprite, int width, int height, std::uint32_t rgb);
    // The texture of the sprite at this size in the tint (made if missing), or for an
    // unsteady tint the white one, which sets colorMod.
    const Texture* SpriteTexture(Sprite sprite, int width, int height, const Tint& tint,
                                 bool& colorMod);
    static std::uint64_t LineKey(FontId font, int size, std::uint32_t rgb, std::string_view line);
    const Texture* FindLine(FontId font, int size, std::uint32_t rgb, std::string_view line);
    const Texture* MakeLine(FontId font, int size, std::uint32_t rgb, std::string_view line);
    // The part `src` of a readable texture stretched to w x h as SDL's software renderer
    // stretches it on each blended copy (into a surface it allocates every time), made once;
    // none where it cannot be made.
    const Texture* ScaledTexture(const Texture& source, const SDL_Rect& src, int w, int h);
    // The part `src` of a readable texture turned clockwise by `quarters` right angles, as
    // SDL's software renderer turns it on each turned copy (into surfaces it allocates every
    // time), made once; none where it cannot be made.
    const Texture* TurnedTexture(const Texture& source, const SDL_Rect& src, int quarters);
    // A texture made from `source` by `fill(from, fromPitch, to, toPitch)`, kept under `key`;
    // `madeCount` counts the ones made.
    template <typename Fill>
    const Texture* DeriveTexture(const Texture& source, const std::array<int, 7>& key, int w,
                                 int h, int& madeCount, Fill&& fill);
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
    // Stretched and turned copies of readable textures: the source texture's id, the source
    // rectangle and the size (or -1 and the quarter turns).
    std::map<std::array<int, 7>, Texture> mDerivedTextures;
    DrawHistory mHistory;  // sizes and tints drawn on recent frames
    std::vector<std::uint32_t> mUpload;
    std::string mLineScratch;
    Stats mStats;
    std::uint32_t mNextTextureId = 1;

    bool mReference = false;
    bool mKeepsPixels = false;
    std::size_t mMaxDamageBoxes = static_cast<std::size_t>(-1);
    SDL_Window* mWindow = nullptr;  // the window drawn into, if any
    bool mShowOnlyDamage = false;   // the frame was drawn only in mDamage
    std::vector<SDL_Rect> mDamageRects;
    // The calls of this frame and of the frame before, with the clear colour and size
    // they were drawn at; kept and refilled, so a steady frame allocates nothing.
    std::vector<Call> mCalls;
    std::vector<Call> mPreviousCalls;
    bool mHavePrevious = false;
    std::uint32_t mPreviousClear = 0;
    int mPreviousWidth = 0;
    int mPreviousHeight = 0;
    std::vector<PixelBox> mDamage;
    std::vector<SDL_Rect> mSpanRects;
    // The rows a blended turned fill is copied from, in its colour.
    SDL_Texture* mSpanTexture = nullptr;
    std::uint32_t mSpanColor = 0;
};

}  // namespace vorlix
