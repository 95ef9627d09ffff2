// A first start's consent card leaving, drawn as the game draws it: the textures its pause
// needs are made while the player reads, and what it held is freed once it has gone.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "consent/LocalizationManager.h"
#include "core/Gameplay.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/engine/Engine.h"
#include "scenes/GameScenes.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix {
namespace {

TEST(ConsentExitTest, TheCardsPauseIsMadeWhileThePlayerReadsAndTheCardFreedOnceGone) {
    Gameplay::setModel(nullptr);
    LocalizationManager::Reset();
    {
        std::ostringstream out;
        Engine engine;
        auto offscreen = SdlRenderer::Offscreen(1080, 1920);
        ASSERT_NE(offscreen, nullptr);
        const SdlRenderer& renderer = *offscreen;
        HeadlessSession session(engine, std::move(offscreen), HeadlessRunner::DEFAULT_FIXED_ELAPSED,
                                out);
        engine.GetSystem<HeadlessDevice>()->setLocale("en", "en_US");
        GameScenes::Register(engine, testing::SourceAssets());
        engine.LoadScene(GameScenes::FIRST_SCENE);
        const auto run = [&](const char* script) { testing::RunScript(session, out, script); };

        run("frames 40");
        // Without the accept button's burst, whose specks come in random sizes, nothing but
        // the card and the button change size as the card leaves.
        engine.FindObject("Burst")->SetActive(false);
        // The card shrinks for 0.4 s and holds still until the game loads, drawn there at its
        // exact size, as is the button once its bounce ends at 0.45 s: both made while the
        // player read. Every size on the way was drawn before 0.3 s.
        run("click AcceptButton\nwait 0.3");
        const int beforePause = renderer.stats().spritesRasterized;
        run("wait 0.8");
        EXPECT_EQ(renderer.stats().spritesRasterized, beforePause)
            << "the card and the button at the pause were made before the tap";

        // The game under the popup as it fades; then the popup is gone, and with it the
        // card's textures at every size its exit drew, without waiting for them to age.
        run("wait 0.3");
        ASSERT_EQ(engine.activeScene().name(), GameScenes::GAMEPLAY);
        ASSERT_NE(engine.FindObject("Card"), nullptr);
        const std::size_t withCard = renderer.stats().textureBytes;
        run("wait 0.4");
        EXPECT_EQ(engine.FindObject("Card"), nullptr);
        const std::size_t card = std::size_t{940} * 1580 * 4;
        EXPECT_LT(renderer.stats().textureBytes + 2 * card, withCard);
    }
    LocalizationManager::Reset();
    Gameplay::setModel(nullptr);
}

}  // namespace
}  // namespace vorlix
