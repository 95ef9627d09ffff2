/*
 * Checks how progress and settings live in the preference store. SaveGameMediator writes
 * "currentLevel" and "savedLevel" when a win is raised, and PlayerPrefsService reads them back,
 * replacing values it cannot use. The wins are raised by hand with a tiny model, so no level has
 * to be played and no frame has to run. The tests look at the store itself as well as at the
 * service, which separates what is stored from what is merely read as a default.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/Gameplay.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "flow/PlayerPrefsService.h"
#include "platform/base/Log.h"
#include "platform/storage/PrefsStore.h"
#include "services/SaveGameMediator.h"
#include "tests/flow/FlowFixture.h"

namespace vorlix {
namespace {

class ProgressTest : public testing::FlowFixture {};

// The current level becomes the won level plus one, capped at LAST_LEVEL, and the saved level
// becomes the larger of its old value and that result. With 12 saved, winning 7 gives 8 and 12,
// while winning 12 gives 13 and 13.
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
        {12, PlayerPrefsService::LAST_LEVEL, PlayerPrefsService::LAST_LEVEL,
         PlayerPrefsService::LAST_LEVEL},  // the last level is followed by itself
    };
    // Components are created here but not started, so the mediator has to hear wins from its
    // creation on.
    Load([](Scene& scene) {
        scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won);
        // Without this, the levels written by one case would be the starting point of the next.
        engine.prefs().DeleteAll();
        if (c.savedBefore) {
            engine.prefs().SetInt("savedLevel", *c.savedBefore);
        }
        // Only the level number matters to the stored result; the one-cell map has no blocks and
        // there is no solution.
        GameplayModel model(c.won, std::make_unique<Map>(Coords{1, 1}), std::nullopt);
        Gameplay::OnWin.Raise(model);
        EXPECT_EQ(engine.prefs().GetInt("currentLevel"), c.current);
        EXPECT_EQ(engine.prefs().GetInt("savedLevel"), c.saved);
    }
}

TEST_F(ProgressTest, LevelsAreReadAsTheGameCanHaveWrittenThem) {
    using Value = std::optional<PrefsStore::Value>;
    struct Case {
        // An empty optional means that the key is absent; otherwise the value keeps its type, so a
        // text can stand where a number is expected.
        Value current;
        Value saved;
        std::int32_t readCurrent;
        std::int32_t readSaved;
        // Counted over all six reads of a row, three of each key.
        std::size_t warnings;
    };
    // A current level that is below 1 or is text reads as 1; even the text "37" is not converted.
    // The saved level reads as at least the current one, so 60 and 40 give 60 and 60. That raise
    // is silent, whereas an unusable value costs one warning.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1, 1, 0},
        {-5, std::nullopt, 1, 1, 1},
        {0, 3, 1, 3, 1},
        {5, -3, 5, 5, 1},
        {60, 40, 60, 60, 0},
        {std::string("37"), 40, 1, 40, 1},
        {12, std::string("x"), 12, 12, 1},
        {PlayerPrefsService::LAST_LEVEL, 1, PlayerPrefsService::LAST_LEVEL,
         PlayerPrefsService::LAST_LEVEL, 0},
    };
    PlayerPrefsService& prefs = PlayerPrefsService::Instance();
    const auto put = [this](const char* key, const Value& value) {
        if (!value) {
            // An absent value has to delete the key, or the previous row's value would still be
            // read.
            engine.prefs().DeleteKey(key);
        } else if (const auto* number = std::get_if<std::int32_t>(&*value)) {
            engine.prefs().SetInt(key, *number);
        } else {
            engine.prefs().SetString(key, std::get<std::string>(*value));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.readCurrent) + "/" +
                     ::testing::PrintToString(c.readSaved));
        put("currentLevel", c.current);
        put("savedLevel", c.saved);
        // A fresh capture counts this row alone. The rows with -5 and 0 follow each other and each
        // expects a warning, so a new bad value is reported again even under the same key.
        LogCapture log;
        for (int i = 0; i < 3; ++i) {  // read every frame, said once
            EXPECT_EQ(prefs.currentLevel(), c.readCurrent);
            EXPECT_EQ(prefs.savedLevel(), c.readSaved);
        }
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings);
        // Reading never writes: the value stays until the game writes that key.
        EXPECT_EQ(engine.prefs().HasKey("currentLevel"), c.current.has_value());
        if (c.current) {
            // Compares type as well as value: a bad number or a text must still be there as it was
            // put.
            EXPECT_EQ(engine.prefs().entries().find("currentLevel")->second, *c.current);
        }
    }
    // A win over the text writes the level after the won one, and the highest level with it.
    GameplayModel model(37, std::make_unique<Map>(Coords{1, 1}), std::nullopt);
    // The mediator is added only now; the reads above work without any scene.
    Load([](Scene& scene) {
        scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
    });
    put("currentLevel", std::string("37"));
    put("savedLevel", std::string("x"));
    // Neither text takes part in the result: the current level comes from the won model, 37 + 1,
    // and the unreadable saved level does not hold it back.
    Gameplay::OnWin.Raise(model);
    EXPECT_EQ(engine.prefs().GetInt("currentLevel"), 38);
    EXPECT_EQ(engine.prefs().GetInt("savedLevel"), 38);
}

TEST_F(ProgressTest, AnInactiveMediatorStoresNothing) {
    Load([](Scene& scene) {
        scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
    });
    // Deactivating the object must cut the mediator off from the win event, so the win below
    // leaves no key behind.
    SaveGameMediator::Instance().gameObject().SetActive(false);
    GameplayModel model(4, std::make_unique<Map>(Coords{1, 1}), std::nullopt);
    Gameplay::OnWin.Raise(model);
    EXPECT_FALSE(engine.prefs().HasKey("currentLevel"));
}

TEST_F(ProgressTest, PreferencesReadTheirDefaultsAndBooleansAsGreaterThanZero) {
    PlayerPrefsService& prefs = PlayerPrefsService::Instance();
    // Nothing has been stored yet, so these reads show the defaults.
    EXPECT_EQ(prefs.currentLevel(), 1);
    EXPECT_EQ(prefs.savedLevel(), 1);
    EXPECT_TRUE(prefs.soundEnabled());
    EXPECT_TRUE(prefs.autoAuthenticate());
    EXPECT_FALSE(engine.prefs().HasKey("ads-consent"));

    struct Case {
        std::int32_t stored;
        bool read;
    };
    // 7 and -1 are the telling cases: a test for equality with 1 would reject 7, and a test for
    // non-zero would accept -1.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{7, true}, Case{-1, false}}) {
        engine.prefs().SetInt("soundEnabled", c.stored);
        EXPECT_EQ(prefs.soundEnabled(), c.read) << c.stored;
    }
    prefs.SetBool("autoAuthenticate", false);
    // The fallback of -5 proves that a 0 was really written, since a missing key would give -5.
    EXPECT_EQ(engine.prefs().GetInt("autoAuthenticate", -5), 0);
    // Asking with both fallbacks shows that a missing key returns the caller's value and not a
    // fixed one.
    EXPECT_FALSE(prefs.GetBool("missing", false));
    EXPECT_TRUE(prefs.GetBool("missing", true));
}

}  // namespace
}  // namespace vorlix
