// A first start's consent card leaving, drawn as the game draws it: the textures its pause
// needs are made while the player reads, the game's as the game is built, and what the card
// held is freed once it has gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>

#include "consent/LocalizationManager.h"
#include "core/Gameplay.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/device/Device.h"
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
        // The card shrinks for 0.4 s and holds still until the game loads, drawn there at its
        // exact size: a texture made while the player read.
        const auto held = [&] { return static_cast<long long>(renderer.stats().textureBytes); };
        run("click AcceptButton\nwait 0.3");
        const long long beforePause = held();
        run("wait 0.8");
        const long long atPause = std::int64_t{865} * 1454 * 4;
        EXPECT_LT(held() - beforePause, atPause / 2) << "the card at its pause was made before";

        // The game comes in under the popup as it fades. Its sprites are made on the frame
        // that builds it, so the first frame that shows it draws them at their own sizes, as
        // the frames after it do, not scaled from bitmaps of the sizes near them.
        while (engine.activeScene().name() != GameScenes::GAMEPLAY) {
            run("frames 1");
        }
        const auto scaledDraws = [&] {
            const int before = renderer.stats().scaledSpriteDraws;
            run("frames 1");
            return renderer.stats().scaledSpriteDraws - before;
        };
        const int onFirst = scaledDraws();
        EXPECT_LE(onFirst, scaledDraws());

        // Then the popup is gone, and with it the card's textures at every size its exit
        // drew, without waiting for them to age.
        run("wait 0.2");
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
