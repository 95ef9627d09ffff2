/*
 * Checks the solver on small drawn boards with known shortest wins, on boards it must give up on,
 * and on generated levels. A reported solution is replayed on the same model, which works only
 * because solving puts the board back to its start. For generated levels the generator's own moves
 * give an upper bound on the length.
 */
#include "levels/LevelSolver.h"

#include <gtest/gtest.h>

#include "levels/LevelGeneration.h"
#include "tests/core/BoardPicture.h"

namespace vorlix {
namespace {

using testing::ModelFromPicture;

TEST(LevelSolverTest, FindsAShortestWinAndLeavesTheModelReset) {
    struct Case {
        std::vector<std::string> picture;
        std::size_t length;
    };
    // The lengths follow from counting cells. The open 3x3 board has 8 cells left to paint, one
    // per swipe, hence 8. The teleport board has 6 left, and its jump covers two of them, hence 5.
    const std::vector<Case> cases{
        {{"0."}, 1},
        {{"...", "...", "0.."}, 8},
        {{"...", ".W1", "0.."}, 6},  // both blocks step together where they can
        {{"T.W", "..W", "0.T"}, 5},  // a jump paints two cells in one swipe
        {{"1"}, 0},                  // nothing to paint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.front());
        const auto model = ModelFromPicture(c.picture);
        const std::string start = model->map().Dump();
        const LevelSolver::Result result = LevelSolver::Solve(*model);
        ASSERT_EQ(result.outcome, LevelSolver::Outcome::Solved);
        EXPECT_EQ(result.solution.size(), c.length);
        // The replay below starts from this board, so leftovers of the search would spoil it.
        EXPECT_EQ(model->map().Dump(), start);
        for (const Coords direction : result.solution) {
            model->Move(direction);
        }
        EXPECT_EQ(model->map().fillRate(), 1.0f);
    }
}

TEST(LevelSolverTest, ReportsUnsolvableAndTooLarge) {
    // Two dead ends and one block; a cell shut off by walls.
    for (const auto& picture :
         std::vector<std::vector<std::string>>{{".0."}, {"0.W.", "..W."}, {"...", "W0W", "..."}}) {
        SCOPED_TRACE(picture.front());
        const auto model = ModelFromPicture(picture);
        EXPECT_EQ(LevelSolver::Solve(*model).outcome, LevelSolver::Outcome::Unsolvable);
    }
    // A block in the corner could fill these 81 open cells by snaking row by row, so the outcome
    // reports the size of the board and not the lack of a win.
    std::vector<std::string> rows(9, ".........");
    rows.back() = "0........";
    const auto huge = ModelFromPicture(rows);
    EXPECT_EQ(LevelSolver::Solve(*huge).outcome, LevelSolver::Outcome::TooLarge);
}

TEST(LevelSolverTest, SolvesGeneratedLevelsNoLongerThanTheirSolution) {
    for (std::int32_t seed = 100; seed < 160; ++seed) {
        GeneratedData data = LevelGeneration::InternalGenerateLevelFromSeed(1, seed);
        const LevelSolver::Result result = LevelSolver::Solve(*data.model);
        ASSERT_EQ(result.outcome, LevelSolver::Outcome::Solved) << seed;
        // The generator's moves win but need not be the shortest way, so the solver may beat them
        // and must not exceed them.
        EXPECT_LE(result.solution.size(), data.moves.size()) << seed;
    }
}

}  // namespace
}  // namespace vorlix
