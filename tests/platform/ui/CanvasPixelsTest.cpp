// The canvas drawn by the SDL software renderer over an offscreen surface, read back and
// sampled: what the player would see of fill amounts, group alpha, order and turning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/render/Bitmap.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix::testing {
namespace {

struct Rgb {
    int r, g, b;
};

// 540 × 960 output: canvas scale 0.5, so 1 output pixel is 2 canvas units. Samples are
// taken in canvas units (y up) and converted here.
class CanvasPixelsTest : public ::testing::Test {
protected:
    // The renderer comes first because CanvasDrawSystem is given a bare pointer to it. ASSERT_NE
    // returns from SetUp when it is null, so the rest of the fixture is then not built.
    void SetUp() override {
        mRenderer = SdlRenderer::Offscreen(540, 960);
        ASSERT_NE(mRenderer, nullptr);
        mRunner = std::make_unique<HeadlessRunner>(mEngine);
        auto& draw = mEngine.AddSystem(std::make_unique<CanvasDrawSystem>(mRenderer.get()));
        draw.setPresents(false);  // read the frame before it is shown
        mEngine.CreateObject("Camera").AddComponent<Camera>(Color::Black());
        GameObject& root = mEngine.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        mCanvas = &root.AddComponent<Canvas>();
    }

    // A null parent means the canvas itself. Position and size are in canvas units, and position
    // {0, 0} puts the box in the middle of the output, where At() has its origin.
    Image& Box(Vector2 position, Vector2 size, const Color& color, GameObject* parent = nullptr) {
        GameObject& object =
            mEngine.CreateObject("Box", parent != nullptr ? parent : &mCanvas->gameObject());
        auto& rect = object.AddComponent<RectTransform>();
        rect.setAnchoredPosition(position);
        rect.setSizeDelta(size);
        return object.AddComponent<Image>(Sprite::None, color);
    }

    // The pixel at a canvas point (centre origin, y up), after one frame.
    Rgb At(Vector2 units) {
        // Half a pixel per unit, with y turned over: {100, 0} reads pixel (320, 480) and {0, -150}
        // reads (270, 555), below the centre.
        const int x = static_cast<int>(std::floor(270.0f + units.x * 0.5f));
        const int y = static_cast<int>(std::floor(480.0f - units.y * 0.5f));
        const std::uint8_t* p = mPixels.At(x, y);
        return {p[0], p[1], p[2]};
    }
    // The order matters: the pixels are read after drawing and before EndFrame closes the frame. A
    // failed read returns from this helper only, so EndFrame is skipped while the calling test
    // goes on with the old contents of mPixels.
    void Frame() {
        mRunner->RunFrame();
        ASSERT_TRUE(mRenderer->ReadPixels(mPixels));
        mRenderer->EndFrame();
    }

    // Members are destroyed in reverse order, so the runner goes before the engine it refers to,
    // and the engine with its draw system goes before the renderer. Moving the renderer below the
    // engine would leave the draw system with a dangling pointer during teardown.
    std::unique_ptr<SdlRenderer> mRenderer;
    Engine mEngine;
    std::unique_ptr<HeadlessRunner> mRunner;
    Canvas* mCanvas = nullptr;
    Bitmap mPixels;
};

// The pixel check, with the line it was asked on.
#define EXPECT_PIXEL(...)        \
    do {                         \
        SCOPED_TRACE("");        \
        ExpectNear(__VA_ARGS__); \
    } while (false)

// Called through EXPECT_PIXEL, which is variadic because the preprocessor splits a braced colour
// such as {255, 0, 0} at its commas. The tolerance is per channel and absorbs rounding in
// blending.
void ExpectNear(Rgb actual, Rgb expected, int tolerance = 3) {
    SCOPED_TRACE(::testing::Message()
                 << "pixel " << actual.r << "," << actual.g << "," << actual.b);
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

TEST_F(CanvasPixelsTest, FillAmountShowsThePartNearItsOrigin) {
    Image& tile = Box({0, 0}, {400, 400}, Color::Hex(0xFF0000));
    tile.setFillMethod(FillMethod::Horizontal);
    tile.setFillOrigin(FillOrigin::Right);
    // The tile spans -200 to 200, so half of it from the right covers x from 0 to 200: the sample
    // at 100 is inside and the one at -100 is not.
    tile.setFillAmount(0.5f);
    Frame();
    EXPECT_PIXEL(At({100, 0}), {255, 0, 0});  // right half drawn
    EXPECT_PIXEL(At({-100, 0}), {0, 0, 0});   // left half not

    tile.setFillMethod(FillMethod::Vertical);
    tile.setFillOrigin(FillOrigin::Bottom);
    // A quarter of 400 units is 100, so the red strip runs from y -200 to -100. The sample at -150
    // hits it, while -20 and 150 lie above it.
    tile.setFillAmount(0.25f);
    Frame();
    EXPECT_PIXEL(At({0, -150}), {255, 0, 0});  // bottom quarter
    EXPECT_PIXEL(At({0, -20}), {0, 0, 0});
    EXPECT_PIXEL(At({0, 150}), {0, 0, 0});
}

TEST_F(CanvasPixelsTest, GroupAlphaBlendsTheSubtree) {
    Box({0, 0}, {600, 600}, Color::Hex(0x0000FF));
    GameObject& layer = mEngine.CreateObject("Layer", &mCanvas->gameObject());
    layer.AddComponent<RectTransform>().Stretch();
    auto& group = layer.AddComponent<CanvasGroup>();
    // The alpha sits on the layer, not on the white box, so the blend shows that it reaches
    // children. Red and green become 255 × 0.5 + 0 × 0.5 = 127.5, and blue stays 255 because both
    // colours have it in full.
    group.setAlpha(0.5f);
    Box({0, 0}, {200, 200}, Color::Hex(0xFFFFFF), &layer);
    Frame();
    EXPECT_PIXEL(At({0, 0}), {128, 128, 255}, 4);  // white at half over blue
    // x 250 is outside the white box (±100) but inside the blue one (±300), which is not under the
    // group and keeps its full colour.
    EXPECT_PIXEL(At({250, 0}), {0, 0, 255});
    group.setAlpha(0.0f);
    Frame();
    EXPECT_PIXEL(At({0, 0}), {0, 0, 255});
}

TEST_F(CanvasPixelsTest, LaterSiblingsCoverEarlierOnesAndTurningMovesTheShape) {
    Box({0, 0}, {300, 300}, Color::Hex(0x00FF00));
    Image& bar = Box({0, 0}, {400, 40}, Color::Hex(0xFF00FF));
    Frame();
    EXPECT_PIXEL(At({0, 0}), {255, 0, 255});
    EXPECT_PIXEL(At({0, 100}), {0, 255, 0});
    // Turned by 90 degrees, the 400 × 40 bar covers x ±20 and y ±200. It now reaches (0, 100) and
    // uncovers (120, 0), where the green box, ±150 each way, shows again.
    bar.rectTransform()->setRotation(90.0f);
    Frame();
    EXPECT_PIXEL(At({0, 100}), {255, 0, 255});
    EXPECT_PIXEL(At({120, 0}), {0, 255, 0});
    // As first sibling the bar is drawn before the green box, which then hides it at (0, 100).
    bar.rectTransform()->SetAsFirstSibling();
    Frame();
    EXPECT_PIXEL(At({0, 100}), {0, 255, 0});
}

TEST_F(CanvasPixelsTest, TextIsDrawnInsideItsRectangle) {
    GameObject& label = mEngine.CreateObject("Label", &mCanvas->gameObject());
    auto& rect = label.AddComponent<RectTransform>();
    rect.setSizeDelta({600, 120});
    auto& text = label.AddComponent<Text>("HHHH", 100);
    text.setAlignment(TextAnchor::MiddleCenter);
    Frame();
    int lit = 0;
    int outside = 0;
    for (int y = 0; y < mPixels.height(); ++y) {
        for (int x = 0; x < mPixels.width(); ++x) {
            if (mPixels.At(x, y)[0] > 128) {
                // The 600 × 120 unit label is 300 × 60 pixels around (270, 480), which gives x
                // from 120 to 420 and y from 450 to 510, upper ends excluded.
                const bool inside = x >= 120 && x < 420 && y >= 450 && y < 510;
                (inside ? lit : outside) += 1;
            }
        }
    }
    // A low floor against the 18000 pixels of the rectangle, so the check does not depend on exact
    // glyph shapes. Dim edge pixels at or below 128 are not counted on either side.
    EXPECT_GT(lit, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(text.layout().characters.empty());
}

}  // namespace
}  // namespace vorlix::testing
