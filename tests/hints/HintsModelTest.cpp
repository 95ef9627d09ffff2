/*
 * Feeds moves directly to the hints model and checks how it follows a solution. Reset installs a
 * level and starts its progress over, then CheckAndRegisterMove compares each move with the next
 * expected one. Visibility is separate from that progress: it survives a restart, and its changes
 * are collected in a list through the OnVisible event.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/GameplayModel.h"
#include "core/Map.h"
#include "hints/HintsModel.h"
#include "platform/engine/Engine.h"

namespace vorlix {
namespace {

// The map is empty because no test plays it; moves go to the hints alone. A solution of nullopt
// stands for a level that has none.
std::shared_ptr<GameplayModel> Level(int levelID, std::optional<std::vector<Coords>> solution) {
    return std::make_shared<GameplayModel>(levelID, std::make_unique<Map>(Coords{2, 2}),
                                           std::move(solution));
}

class HintsModelTest : public ::testing::Test {
protected:
    HintsModelTest() {
        hints.OnVisible.Add([this](bool visible) { raised.push_back(visible); });
    }

    // Members are built in this order, so the engine exists before Instance() is called and is
    // destroyed after the other members.
    Engine engine;
    HintsModel& hints = HintsModel::Instance();
    std::vector<bool> raised;
};

TEST_F(HintsModelTest, MovesAreMatchedStrictlyAndOneWay) {
    const Coords R = Coords::right;
    const Coords U = Coords::up;
    struct Case {
        std::vector<Coords> solution;
        std::vector<Coords> moves;
        std::vector<bool> answers;
        int currentMove;
        bool correct;
    };
    // In the third case the first R matches and the count becomes 1. The second R meets an
    // expected U and breaks the path, so the U after it is refused although it is the move at
    // index 1.
    const Case cases[] = {
        {{R, R, U}, {R, R, U}, {true, true, true}, 3, true},
        // Off the path for good: even the expected first move no longer counts.
        {{R, U}, {U, R, R}, {false, false, false}, 0, false},
        {{R, U, R}, {R, R, U}, {true, false, false}, 1, false},
        // Past the end of the solution nothing more is matched.
        {{R}, {R, R}, {true, false}, 1, true},
    };
    int levelID = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(levelID);
        hints.Reset(Level(levelID++, c.solution));
        std::vector<bool> answers;
        for (Coords move : c.moves) {
            answers.push_back(hints.CheckAndRegisterMove(move));
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(hints.currentMove(), c.currentMove);
        EXPECT_EQ(hints.isCorrect(), c.correct);
    }
}

TEST_F(HintsModelTest, ARestartKeepsTheVisibilityAndAnotherLevelHidesIt) {
    const auto level = Level(12, std::vector<Coords>{Coords::up, Coords::left});
    hints.Reset(level);
    hints.setIsVisible(true);
    // A wrong move, so that the restart has a broken path to repair.
    hints.CheckAndRegisterMove(Coords::down);
    raised.clear();

    hints.Reset(level);  // restart
    EXPECT_TRUE(hints.isVisible());
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(hints.currentMove(), 0);
    EXPECT_TRUE(hints.isCorrect());

    hints.Reset(Level(13, std::vector<Coords>{Coords::up}));
    EXPECT_FALSE(hints.isVisible());
    EXPECT_EQ(raised, std::vector<bool>{false});
}

TEST_F(HintsModelTest, SettingTheSameVisibilityStillRaisesOnce) {
    // One call has to give exactly one event, neither none nor two.
    hints.setIsVisible(false);
    EXPECT_EQ(raised, std::vector<bool>{false});
}

TEST_F(HintsModelTest, AHandcraftedLevelHasNoHints) {
    hints.Reset(Level(5, std::nullopt));
    EXPECT_FALSE(hints.isAvailable());
    // False here does not mean a mistake: isCorrect() stays true, as it does past the end of a
    // solution.
    EXPECT_FALSE(hints.CheckAndRegisterMove(Coords::up));
    EXPECT_EQ(hints.currentMove(), 0);
    EXPECT_TRUE(hints.isCorrect());
}

TEST_F(HintsModelTest, TheSolutionIsSharedWithTheModelNotCopied) {
    auto level = Level(20, std::vector<Coords>{Coords::up});
    hints.Reset(level);
    // Both sides are pointers, so this compares addresses and an equal copy would fail.
    EXPECT_EQ(hints.solutionMoves(), level->solution());
    const std::vector<Coords>* shared = level->solution();
    level.reset();  // the hints keep the model's list alive
    EXPECT_EQ(hints.solutionMoves(), shared);
    EXPECT_TRUE(hints.CheckAndRegisterMove(Coords::up));
}

}  // namespace
}  // namespace vorlix
