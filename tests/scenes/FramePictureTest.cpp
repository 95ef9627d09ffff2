// The renderer draws a frame at rest only where it changed from the frame before; the game's
// frames must stay the pictures the same renderer draws when it draws each frame in full. Both
// draw every frame of a session and are compared pixel for pixel: a level folding in, frames
// at rest (particles drifting, rings pulsing), a move, and a restart's fold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "hints/HintsModel.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "scenes/GameScenes.h"
#include "tests/scenes/SceneTestSupport.h"
#include "ui/ScreenContainer.h"

namespace vorlix {
namespace {

// Draws every frame with the renderer under test and with one told that all of each frame
// changed, and counts the pixels where they differ.
class TwinRenderer : public Renderer {
public:
    TwinRenderer(int width, int height)
        : mTested(SdlRenderer::Offscreen(width, height)),
          mWhole(SdlRenderer::Offscreen(width, height)) {}

    bool ready() const { return mTested != nullptr && mWhole != nullptr; }
    SdlRenderer& tested() { return *mTested; }
    const SdlRenderer& whole() const { return *mWhole; }
    int frames() const { return mFrames; }
    int differingFrames() const { return mDifferingFrames; }
    int firstDifferingFrame() const { return mFirstDiffering; }
    int mostDifferingPixels() const { return mMostDiffering; }

    int outputWidth() const override { return mTested->outputWidth(); }
    int outputHeight() const override { return mTested->outputHeight(); }
    void BeginFrame(const Color& clearColor) override {
        mTested->BeginFrame(clearColor);
        mWhole->BeginFrame(clearColor);
    }
    void Draw(const DrawCommand& command) override {
        mTested->Draw(command);
        mWhole->Draw(command);
    }
    void DrawFrame(const DrawList& list) override {
        mTested->DrawFrame(list);
        mWhole->DamageWholeFrame();
        mWhole->DrawFrame(list);
    }
    void EndFrame() override {
        Compare();
        mTested->EndFrame();
        mWhole->EndFrame();
    }
    bool ReadPixels(Bitmap& out) override { return mTested->ReadPixels(out); }
    bool SavePng(const std::string& path) override { return mTested->SavePng(path); }
    TextMeasurer& textMeasurer() override { return mTested->textMeasurer(); }

private:
    void Compare() {
        ++mFrames;
        if (!mTested->ReadPixels(mA) || !mWhole->ReadPixels(mB)) {
            ++mDifferingFrames;
            return;
        }
        int differing = 0;
        for (int y = 0; y < mA.height(); ++y) {
            for (int x = 0; x < mA.width(); ++x) {
                const std::uint8_t* a = mA.At(x, y);
                const std::uint8_t* b = mB.At(x, y);
                differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            }
        }
        if (differing > 0) {
            if (mDifferingFrames++ == 0) {
                mFirstDiffering = mFrames;
            }
            mMostDiffering = std::max(mMostDiffering, differing);
        }
    }

    std::unique_ptr<SdlRenderer> mTested;
    std::unique_ptr<SdlRenderer> mWhole;
    Bitmap mA;
    Bitmap mB;
    int mFrames = 0;
    int mDifferingFrames = 0;
    int mFirstDiffering = -1;
    int mMostDiffering = 0;
};

// The gameplay scene at `level`, folded in and a while at rest.
void StartAt(Engine& engine, HeadlessSession& session, std::int32_t level) {
    engine.prefs().SetInt("currentLevel", level);
    GameScenes::Register(engine, testing::SourceAssets());
    engine.LoadScene(GameScenes::GAMEPLAY);
    session.runner().Run(150);
}

void ExpectNoDifference(const TwinRenderer& renderer) {
    EXPECT_EQ(renderer.differingFrames(), 0)
        << "first at frame " << renderer.firstDifferingFrame() << ", at most "
        << renderer.mostDifferingPixels() << " pixels";
    EXPECT_EQ(renderer.whole().stats().partialFrames, 0);
    EXPECT_EQ(renderer.whole().stats().fullFrames, renderer.frames());
}

TEST(FramePictureTest, PartialFramesDrawTheSamePixelsAsFullFrames) {
    // Level 7: a board with teleport rings (pulsing, scaled copies) and a tutorial caption.
    auto twin = std::make_unique<TwinRenderer>(540, 960);
    ASSERT_TRUE(twin->ready());
    TwinRenderer& renderer = *twin;
    Gameplay::setModel(nullptr);
    Engine engine;
    {
        // The session owns the renderers: everything is checked before it ends.
        HeadlessSession session(engine, std::move(twin));
        StartAt(engine, session, 7);
        ASSERT_TRUE(Gameplay::model());
        const ScreenContainer* container = engine.FindObjectOfType<ScreenContainer>();
        ASSERT_NE(container, nullptr);
        ASSERT_FALSE(container->isAnimating());
        Gameplay::model()->Move(Coords::up);
        session.runner().Run(40);
        GameflowController::Instance().Restart();
        session.runner().Run(2);
        EXPECT_TRUE(container->isAnimating()) << "the restart's fold is playing";
        session.runner().Run(80);
        Gameplay::setModel(nullptr);
        EXPECT_GT(renderer.frames(), 250);
        ExpectNoDifference(renderer);
        const SdlRenderer::Stats& stats = renderer.tested().stats();
        EXPECT_GT(stats.partialFrames, 150) << "frames at rest are drawn only where they change";
        EXPECT_GT(stats.stretchedTextures, 0) << "rings from stretched textures";
        EXPECT_LT(stats.redrawnPixels / std::max(1, stats.partialFrames), 540 * 960 / 4);
    }
}

TEST(FramePictureTest, TheHintStripsTurnedArrowsDrawTheSamePixelsInPartialAndFullFrames) {
    // Generated levels whose hint strip shows arrows turned every way: 11, and 30 with its
    // pulsing teleport rings, at two sizes of the window.
    const struct {
        std::int32_t level;
        int width;
        int height;
    } CASES[] = {{11, 540, 960}, {30, 1080, 1920}};
    for (const auto& c : CASES) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        auto twin = std::make_unique<TwinRenderer>(c.width, c.height);
        ASSERT_TRUE(twin->ready());
        TwinRenderer& renderer = *twin;
        Gameplay::setModel(nullptr);
        Engine engine;
        HeadlessSession session(engine, std::move(twin));
        StartAt(engine, session, c.level);
        HintsModel* hints = engine.FindObjectOfType<HintsModel>();
        ASSERT_NE(hints, nullptr);
        ASSERT_TRUE(hints->isAvailable());
        hints->setIsVisible(true);
        session.runner().Run(60);  // the strip fades in and stays
        ASSERT_NE(hints->solutionMoves(), nullptr);
        Gameplay::model()->Move(hints->solutionMoves()->front());  // the strip slides on
        session.runner().Run(60);
        Gameplay::setModel(nullptr);
        ExpectNoDifference(renderer);
        EXPECT_GT(renderer.tested().stats().partialFrames, 100);
        EXPECT_GT(renderer.tested().stats().turnedTextures, 0) << "arrows from turned textures";
    }
}

}  // namespace
}  // namespace vorlix
