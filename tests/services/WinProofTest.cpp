#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Direction.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "platform/engine/EngineSystem.h"
#include "platform/services/games/WinProofs.h"
#include "tests/services/GameServicesFixture.h"

namespace vorlix {
namespace {

// Game services that prove scores, as far as the game can tell: they take the wins.
class RecordedProofs final : public EngineSystem, public WinProofs {
public:
    void ReportWin(std::int32_t levelID, std::vector<std::string> moves) override {
        wins.emplace_back(levelID, std::move(moves));
    }
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> wins;
};

class WinProofTest : public testing::GameServicesTest {};

TEST_F(WinProofTest, AWinCarriesTheSwipesSinceTheLevelBeganAndARestartBeginsThemAgain) {
    auto& proofs = mEngine.AddSystem(std::make_unique<RecordedProofs>());
    Start({{"currentLevel", 12}, {"savedLevel", 12}});
    ASSERT_TRUE(Gameplay::model() && Gameplay::model()->solution());
    const std::vector<Coords> solution = *Gameplay::model()->solution();
    std::vector<std::string> names;
    for (const Coords move : solution) {
        names.emplace_back(DirectionName(move));
    }
    ASSERT_GE(names.size(), 2u);

    // Two swipes, then the level starts over: they are not part of the win.
    Run("swipe " + names[0] + "\nswipe " + names[1] + "\nwait 0.5");
    EXPECT_TRUE(proofs.wins.empty());
    GameflowController::Instance().Restart();
    Run("wait 1.2");
    PlaySolution();
    Run("frames 2");
    ASSERT_EQ(proofs.wins.size(), 1u);
    EXPECT_EQ(proofs.wins[0].first, 12);
    EXPECT_EQ(proofs.wins[0].second, names);

    // The next level's proof holds its own swipes only.
    Run("wait 1.3\ntap 270 480\nwait 1.5");
    ASSERT_EQ(Gameplay::model()->levelID(), 13);
    PlaySolution();
    Run("frames 2");
    ASSERT_EQ(proofs.wins.size(), 2u);
    EXPECT_EQ(proofs.wins[1].first, 13);
    EXPECT_EQ(proofs.wins[1].second.size(), Gameplay::model()->solution()->size());
}

}  // namespace
}  // namespace vorlix
