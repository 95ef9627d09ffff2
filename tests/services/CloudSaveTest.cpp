/*
 * Drives the cloud save through scripted game services, from the player's preferences to the
 * stored bytes and back. A sign-in opens the saved game, reads it and merges its level with the
 * local one; a win moves the local progress, reports a score and writes the new level. The tests
 * also cover conflicting versions, handles made stale by another writer, and failed requests.
 * Throughout, the higher saved level wins on both sides, while the level being played is left
 * alone by the merge.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/Gameplay.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "flow/PlayerPrefsService.h"
#include "services/AndroidCloudSaveAdapter.h"
#include "services/IOSCloudSaveAdapter.h"
#include "tests/services/SocialFixture.h"

namespace vorlix {
namespace {

constexpr const char* SAVE = "Vorlix_SavedGame";

SavedGameData Payload(std::int32_t level) {
    return AndroidCloudSaveAdapter::Encode(level);
}

class CloudSaveTest : public testing::GameServicesFixture {
protected:
    CloudSaveTest() { Load(); }

    void Progress(std::int32_t current, std::int32_t saved) {
        engine.prefs().SetInt("currentLevel", current);
        engine.prefs().SetInt("savedLevel", saved);
    }
    // Raises the win event directly with a model on a one-by-one map, so no board has to be
    // played. Settle() then lets the requests that the win set off finish before the caller checks
    // anything. The preferences must be set beforehand, since the win is applied to them.
    void Win(std::int32_t level) {
        GameplayModel model(level, std::make_unique<Map>(Coords{1, 1}), std::nullopt);
        Gameplay::OnWin.Raise(model);
        Settle();
    }
    std::int32_t current() const { return engine.prefs().GetInt("currentLevel"); }
    std::int32_t saved() const { return engine.prefs().GetInt("savedLevel"); }
    std::vector<std::int64_t> scores() const {
        std::vector<std::int64_t> values;
        for (const auto& report : services->reports()) {
            values.push_back(report.score);
        }
        return values;
    }
};

TEST_F(CloudSaveTest, AWinReportsTheLevelsCompletedAndWritesTheSavedLevel) {
    struct Case {
        std::int32_t saved;
        std::int32_t won;
        std::int32_t current;
        std::int32_t savedAfter;
    };
    SignIn();
    // The sign-in itself reported once and opened the saved game.
    EXPECT_EQ(scores(), (std::vector<std::int64_t>{0}));
    ASSERT_EQ(services->opens().size(), 1u);
    EXPECT_EQ(services->opens()[0].source, DataSource::ReadCacheOrNetwork);
    EXPECT_EQ(services->opens()[0].strategy, ConflictResolutionStrategy::UseManual);
    EXPECT_TRUE(services->opens()[0].prefetchDataOnConflict);

    // The first case replays level 7 with 12 already reached: the player goes on to 8, but the
    // saved level stays 12. The other two win the highest level reached, and both values go up by
    // one.
    for (const Case c : {Case{12, 7, 8, 12}, Case{12, 12, 13, 13}, Case{1, 1, 2, 2}}) {
        SCOPED_TRACE(c.won);
        Progress(c.won, c.saved);
        Win(c.won);
        EXPECT_EQ(current(), c.current);
        EXPECT_EQ(saved(), c.savedAfter);
        // The saved level is the next one to win, so the score is one less: a saved level of 13
        // reports 12 levels completed.
        EXPECT_EQ(scores().back(), c.savedAfter - 1);
        EXPECT_EQ(services->stored(SAVE), Payload(c.savedAfter));
    }
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "[AndroidCloudSaveAdapter] OnSavedGameWritten(), status: Success"));
}

TEST_F(CloudSaveTest, ALoadedCopyMergesTheHigherLevelIntoBothSides) {
    struct Case {
        std::optional<std::int32_t> cloud;  // none: never written
        std::int32_t savedAfter;
        std::optional<std::int32_t> written;
    };
    // Against a local 12, a cloud copy of 30 is taken and not written back, 5 is overwritten with
    // 12, and an equal 12 needs no write. An empty copy changes nothing on either side, so it is
    // not filled in at sign-in.
    for (const Case c : {Case{30, 30, std::nullopt}, Case{5, 12, 12}, Case{12, 12, std::nullopt},
                         Case{std::nullopt, 12, std::nullopt}}) {
        SCOPED_TRACE(c.cloud.value_or(0));
        // Each case signs out first because the sign-in is what opens and merges the saved game.
        // The local and cloud levels have to be in place before it.
        social->SignOutPlayGames();
        Progress(4, 12);
        services->CommitElsewhere(SAVE, c.cloud ? Payload(*c.cloud) : SavedGameData());
        // Counted after the cloud copy is seeded, so that the difference shows only what the
        // adapter itself writes.
        const std::size_t commits = services->commits().size();
        SignIn();
        EXPECT_EQ(saved(), c.savedAfter);
        EXPECT_EQ(current(), 4);  // the level the player is on never moves
        if (c.written) {
            ASSERT_EQ(services->commits().size(), commits + 1);
            EXPECT_EQ(services->commits().back(), Payload(*c.written));
        } else {
            EXPECT_EQ(services->commits().size(), commits);
        }
    }
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "[AndroidCloudSaveAdapter] Saved data retrived. LevelID: 30"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[AndroidCloudSaveAdapter] Saved data is empty."));
}

TEST_F(CloudSaveTest, ConflictsResolveToTheHigherLevelAndTheUnmergedOnATieOrWithoutLevels) {
    struct Case {
        SavedGameData original;
        SavedGameData unmerged;
        bool unmergedChosen;
    };
    const Case cases[] = {
        {Payload(9), Payload(14), true},
        {Payload(14), Payload(9), false},
        {Payload(14), Payload(14), true},
        // Too short, or no level: the version with a level wins; with neither, the unmerged.
        {SavedGameData{1, 2, 3}, Payload(3), true},
        {Payload(3), SavedGameData{7}, false},
        {Payload(0), Payload(2), true},
        {SavedGameData{1, 2}, SavedGameData(), true},
    };
    // The resolver is called directly, without an open, and the chosen version is known by its
    // handle: 1 for the original, 2 for the unmerged. The original is chosen only when its level
    // is strictly higher; bytes without a valid level rank below any level.
    AndroidCloudSaveAdapter adapter(engine);
    for (const Case& c : cases) {
        const SavedGameMetadata original{SAVE, 1, "here", "", 1};
        const SavedGameMetadata unmerged{SAVE, 1, "there", "", 2};
        std::optional<std::uint64_t> chosen;
        adapter.ConflictResolver(
            SavedGameConflictResolver([&chosen](const SavedGameMetadata& m) { chosen = m.handle; }),
            original, c.original, unmerged, c.unmerged);
        // The adapter must answer before the call returns; an empty value here would mean that it
        // chose neither version.
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, c.unmergedChosen ? 2u : 1u);
    }
}

TEST_F(CloudSaveTest, AConflictOnOpenIsResolvedAndTheWinnerBecomesTheSavedGame) {
    Progress(3, 3);
    services->CommitElsewhere(SAVE, Payload(9));
    // The open now meets two versions, 9 and 14. The resolver picks 14, which also beats the local
    // 3 in the merge.
    services->AddConflict(SAVE, Payload(14));
    SignIn();
    EXPECT_EQ(services->stored(SAVE), Payload(14));
    EXPECT_EQ(saved(), 14);
}

TEST_F(CloudSaveTest, AHandleMadeStaleByAnotherWriterOpensAgainInsteadOfWriting) {
    Progress(10, 10);
    SignIn();
    ASSERT_EQ(services->opens().size(), 1u);
    services->CommitElsewhere(SAVE, Payload(20));
    Progress(10, 10);
    const std::size_t commits = services->commits().size();
    // The win first makes the local level 11. The handle from the sign-in is out of date by then,
    // so the adapter opens the game again, finds 20 and keeps it, while the current level stays at
    // 11.
    Win(10);
    // Not written: the open found 20 and the merge took it.
    EXPECT_EQ(services->opens().size(), 2u);
    EXPECT_EQ(services->commits().size(), commits);
    EXPECT_EQ(saved(), 20);
    EXPECT_EQ(current(), 11);

    // With ours higher after the reopen, the merge writes it.
    services->CommitElsewhere(SAVE, Payload(15));
    // This win raises the saved level from 20 to 25. The reopened copy holds 15, so this time the
    // merge has something to write.
    Win(24);
    EXPECT_EQ(services->opens().size(), 3u);
    EXPECT_EQ(services->stored(SAVE), Payload(25));
}

TEST_F(CloudSaveTest, SignedOutAWinKeepsTheProgressAndSkipsTheCloud) {
    Progress(5, 5);
    Win(5);
    EXPECT_EQ(current(), 6);
    EXPECT_EQ(saved(), 6);
    // Without a sign-in the win touches only the preferences; neither a score nor a saved game
    // goes out.
    EXPECT_TRUE(services->reports().empty());
    EXPECT_TRUE(services->commits().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[AndroidCloudSaveAdapter] SaveGame(), authenticated: False"));
}

TEST_F(CloudSaveTest, AFailedOpenOrReadEndsTheAttemptAndKeepsTheHandle) {
    Progress(4, 4);
    SignIn();
    // The cast relies on the Android adapter being the one installed by this fixture.
    auto* adapter = static_cast<AndroidCloudSaveAdapter*>(SaveGameService::Instance().adapter());
    const auto handle = adapter->gameMetadata();
    ASSERT_TRUE(handle.has_value());

    services->setOpenStatus(SavedGameRequestStatus::TimeoutError);
    adapter->OpenSavedGame();
    Settle();
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "[AndroidCloudSaveAdapter] OnSavedGameOpened(), status: TimeoutError"));
    // The failed open leaves the earlier handle in place instead of clearing it.
    EXPECT_EQ(adapter->gameMetadata()->handle, handle->handle);

    services->setOpenStatus(std::nullopt);
    services->setReadStatus(SavedGameRequestStatus::InternalError);
    // A copy of 40 would win the merge if it were read, so a saved level still at 4 shows that the
    // failed read stopped the attempt.
    services->CommitElsewhere(SAVE, Payload(40));
    adapter->OpenSavedGame();
    Settle();
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "[AndroidCloudSaveAdapter] OnSavedGameDataRead(), status: InternalError"));
    EXPECT_EQ(saved(), 4);
}

TEST(CloudPayloadTest, ExactlyFourBytesLeastSignificantFirstAndAnythingElseCountsAsEmpty) {
    LogCapture log;
    // 300 is 1 times 256 plus 44, so the low byte 0x2C comes first and 0x01 second.
    EXPECT_EQ(AndroidCloudSaveAdapter::Encode(300), (SavedGameData{0x2C, 0x01, 0x00, 0x00}));
    EXPECT_EQ(AndroidCloudSaveAdapter::Decode({0x2C, 0x01, 0x00, 0x00}), 300);
    EXPECT_EQ(AndroidCloudSaveAdapter::Decode(Payload(PlayerPrefsService::LAST_LEVEL)),
              PlayerPrefsService::LAST_LEVEL);
    const std::string hello = "hello world";  // its first four bytes read 1,819,043,176
    // The length must be exactly four, so five bytes are refused even though the first four read
    // 2. Four bytes holding 0 or -7 are refused as well, because a level starts at 1.
    for (const SavedGameData& bad :
         {SavedGameData{}, SavedGameData{5}, SavedGameData{5, 0, 0}, Payload(0), Payload(-7),
          SavedGameData{0x02, 0x00, 0x00, 0x00, 0xFF}, SavedGameData(hello.begin(), hello.end()),
          SavedGameData(3 << 20, 0x41)}) {
        EXPECT_EQ(AndroidCloudSaveAdapter::Decode(bad), std::nullopt) << bad.size();
        EXPECT_EQ(AndroidCloudSaveAdapter::LevelOf(bad), std::nullopt) << bad.size();
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 7u);  // all but the empty one; LevelOf says nothing
}

TEST(IOSCloudSaveAdapterTest, DoesNothingAndNeverLoads) {
    IOSCloudSaveAdapter adapter;
    bool loaded = false;
    // The callback is set before the other calls so that a load from any of them would be noticed,
    // even from a change that names the saved game's own key.
    adapter.setOnSaveLoaded([&loaded](std::int32_t) { loaded = true; });
    adapter.Initialize(SAVE);
    adapter.SaveGame(3);
    adapter.CloudDataChanged({"Vorlix_SavedGame"});
    adapter.OnSave();
    EXPECT_FALSE(loaded);
}

}  // namespace
}  // namespace vorlix
