#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/Gameplay.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "flow/PlayerPrefsService.h"
#include "services/SaveGameMediator.h"
#include "tests/flow/FlowFixture.h"

namespace vorlix {
namespace {

class ProgressTest : public testing::FlowFixture {};

TEST_F(ProgressTest, AWinAdvancesTheCurrentLevelAndNeverLowersTheSavedOne) {
    struct Case {
        std::optional<std::int32_t> savedBefore;  // none: a fresh install
        std::int32_t won;
        std::int32_t current;
        std::int32_t saved;
    };
    const Case cases[] = {
        {std::nullopt, 1, 2, 2},
        {12, 7, 8, 12},
        {12, 12, 13, 13},
    };
    Load([](Scene& scene) {
        scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won);
        engine.prefs().DeleteAll();
        if (c.savedBefore) {
            engine.prefs().SetInt("savedLevel", *c.savedBefore);
        }
        GameplayModel model(c.won, std::make_unique<Map>(Coords{1, 1}), std::nullopt);
        Gameplay::OnWin.Raise(model);
        EXPECT_EQ(engine.prefs().GetInt("currentLevel"), c.current);
        EXPECT_EQ(engine.prefs().GetInt("savedLevel"), c.saved);
    }
}

TEST_F(ProgressTest, AnInactiveMediatorStoresNothing) {
    Load([](Scene& scene) {
        scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
    });
    SaveGameMediator::Instance().gameObject().SetActive(false);
    GameplayModel model(4, std::make_unique<Map>(Coords{1, 1}), std::nullopt);
    Gameplay::OnWin.Raise(model);
    EXPECT_FALSE(engine.prefs().HasKey("currentLevel"));
}

TEST_F(ProgressTest, PreferencesReadTheirDefaultsAndBooleansAsGreaterThanZero) {
    PlayerPrefsService& prefs = PlayerPrefsService::Instance();
    EXPECT_EQ(prefs.currentLevel(), 1);
    EXPECT_EQ(prefs.savedLevel(), 1);
    EXPECT_TRUE(prefs.soundEnabled());
    EXPECT_TRUE(prefs.autoAuthenticate());
    EXPECT_FALSE(engine.prefs().HasKey("ads-consent"));

    struct Case {
        std::int32_t stored;
        bool read;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{7, true}, Case{-1, false}}) {
        engine.prefs().SetInt("soundEnabled", c.stored);
        EXPECT_EQ(prefs.soundEnabled(), c.read) << c.stored;
    }
    prefs.SetBool("autoAuthenticate", false);
    EXPECT_EQ(engine.prefs().GetInt("autoAuthenticate", -5), 0);
    EXPECT_FALSE(prefs.GetBool("missing", false));
    EXPECT_TRUE(prefs.GetBool("missing", true));
}

}  // namespace
}  // namespace vorlix
