/*
 * Tests the level generator, mainly that a seed fixes the whole level. ReplayGeneration repeats a
 * generation from its building blocks, and the result must match InternalGenerateLevelFromSeed
 * move for move. Other tests check properties over many seeds, the single building blocks, the
 * board statistics and generation into data that is used again. The random numbers come from the
 * one shared generator, so a test that depends on draws seeds it first, and one extra or missing
 * draw changes what follows.
 */
#include "levels/LevelGeneration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/Math.h"
#include "core/TeleportField.h"
#include "platform/base/Random.h"
#include "tests/core/BoardPicture.h"

namespace vorlix {
namespace {

using testing::ModelFromPicture;

// A generation, replayed from the numbered steps with the building blocks alone: every draw
// in the same order, so any change in the order of draws shows up as a different level.
struct Replay {
    Coords size;
    std::vector<Coords> starts;
    std::vector<Coords> moves;
};

Replay ReplayGeneration(std::int32_t seed) {
    // The building blocks below take no generator as a parameter, so the shared one has to be
    // seeded for the replay to repeat.
    Random& random = Random::Shared();
    random.Seed(seed);
    Replay replay;
    // Range leaves out its upper bound, so the width is 4 or 5. The height range depends on it and
    // is drawn second: 6 to 8 for width 4, 7 or 8 for width 5.
    const std::int32_t width = random.Range(4, 6);
    const std::int32_t height = random.Range(std::max(6, width + 2), 9);
    replay.size = {width, height};
    auto map = std::make_unique<Map>(replay.size);
    LevelGeneration::AddRandomWall(*map);
    LevelGeneration::AddRandomWall(*map);
    // The chance is drawn whether or not a third wall follows. Skipping the draw would shift
    // everything after it.
    if (Math::Random(0.75f)) {
        LevelGeneration::AddRandomWall(*map);
    }
    LevelGeneration::AddRandomMovable(*map, 0);
    if (Math::Random(0.75f)) {
        LevelGeneration::AddRandomMovable(*map, 1);
    }
    // The start cells are noted now, because the moves below carry the blocks away from them.
    for (const Movable* movable : map->movables()) {
        replay.starts.push_back(movable->position());
    }
    // Taken before the map is handed to the model. Only the ownership changes, so the reference
    // still points at the board that the moves act on.
    Map& board = *map;
    GameplayModel model(1, std::move(map), std::vector<Coords>{});
    bool teleport = false;
    // Builds the solution by playing: each round picks a direction in which some block can go.
    // Every such move paints at least one cell, so the loop runs out of free cells or gets stuck,
    // and either way it ends.
    for (;;) {
        const DirectionList possible = LevelGeneration::FindPossibleMoves(board);
        if (possible.empty()) {
            break;
        }
        // The pick is an index into the list, so the order in which FindPossibleMoves reports
        // directions decides the level as much as the draw does.
        const Coords direction = possible[static_cast<std::size_t>(
            random.Range(0, static_cast<std::int32_t>(possible.size())))];
        // The flag must be tested first: once a teleport stands, the chance is no longer drawn. A
        // failed attempt leaves the flag false, so the next round draws again.
        if (!teleport && Math::Random(0.1f)) {
            // The target is the cell next to the first block in the chosen direction, and the
            // teleport is placed before the move so that this very move can enter it. If that cell
            // is not free, the attempt yields null.
            teleport = LevelGeneration::AddRandomTeleport(
                           board, board.movables().front()->position() + direction) != nullptr;
        }
        model.Move(direction);
        replay.moves.push_back(direction);
    }
    return replay;
}

// Reads the current cells, which are the start cells only as long as no move has been made on the
// model.
std::vector<Coords> Starts(const GameplayModel& model) {
    std::vector<Coords> starts;
    for (const Movable* movable : model.map().movables()) {
        starts.push_back(movable->position());
    }
    return starts;
}

// Counts fields and not pairs, so one linked pair gives 2.
int TeleportCount(const Map& map) {
    return static_cast<int>(std::count_if(map.board().begin(), map.board().end(), [](auto* f) {
        return f->type() == FieldType::Teleport;
    }));
}

TEST(LevelGenerationTest, GetSeedIsLevelTimesHundredPlusTryWrappingIn32Bits) {
    EXPECT_EQ(LevelGeneration::GetSeed(3, 0), 300);
    // Try 100 of level 3 is 300 + 100 = 400, the first seed of level 4. The seeds of neighbouring
    // levels overlap from there on.
    EXPECT_EQ(LevelGeneration::GetSeed(3, 100), LevelGeneration::GetSeed(4, 0));
    EXPECT_EQ(LevelGeneration::GetSeed(11, 7), 1107);
    // 21474837 * 100 = 2147483700 is past INT32_MAX and wraps to a negative seed.
    EXPECT_EQ(LevelGeneration::GetSeed(21474837, 0), -2147483596);
    // The expected value is computed unsigned because signed overflow is undefined. INT32_MAX *
    // 100 is 100 short of a multiple of 2^32, so the result is -100.
    EXPECT_EQ(LevelGeneration::GetSeed(INT32_MAX, 0),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(INT32_MAX) * 100u));
}

TEST(LevelGenerationTest, DrawsHappenInTheDocumentedOrder) {
    // The level number 5 differs from the replay's 1 on purpose of the comparison: only the seed
    // may influence size, start cells and moves. A negative seed is valid here too.
    for (const std::int32_t seed : {1100, 1101, 2345, 77777, -5, 999999}) {
        const Replay replay = ReplayGeneration(seed);
        const GeneratedData data = LevelGeneration::InternalGenerateLevelFromSeed(5, seed);
        SCOPED_TRACE(seed);
        EXPECT_EQ(data.seed, seed);
        EXPECT_EQ(data.model->map().size(), replay.size);
        EXPECT_EQ(Starts(*data.model), replay.starts);
        EXPECT_EQ(data.moves, replay.moves);
        EXPECT_EQ(*data.model->solution(), replay.moves);
    }
}

TEST(LevelGenerationTest, SameSeedGivesTheSameLevel) {
    const GeneratedData a = LevelGeneration::InternalGenerateLevel(42, 3);
    Random::Shared().Seed(12345);  // whatever ran in between does not matter
    const GeneratedData b = LevelGeneration::InternalGenerateLevel(42, 3);
    // 42 * 100 + 3.
    EXPECT_EQ(a.seed, 4203);
    EXPECT_EQ(a.model->map().Dump(), b.model->map().Dump());
    EXPECT_EQ(Starts(*a.model), Starts(*b.model));
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(a.fillCountByID, b.fillCountByID);
    EXPECT_EQ(a.aloneMoveCount, b.aloneMoveCount);
    EXPECT_EQ(a.emptyFieldsCount, b.emptyFieldsCount);
    EXPECT_EQ(a.corridorFieldsCount, b.corridorFieldsCount);
    EXPECT_EQ(a.model->levelID(), 42);
}

// Properties every generation must have, over many seeds.
TEST(LevelGenerationTest, GeneratedLevelsAreWellFormedAndTheirSolutionWins) {
    int withTeleport = 0;
    int oneBlock = 0;
    for (std::int32_t seed = 0; seed < 3000; ++seed) {
        SCOPED_TRACE(seed);
        GeneratedData data = LevelGeneration::InternalGenerateLevelFromSeed(1, seed);
        GameplayModel& model = *data.model;
        Map& map = model.map();
        const Coords size = map.size();
        // These are all the sizes the draws can give, with the height at least two more than the
        // width.
        EXPECT_TRUE((size == Coords{4, 6} || size == Coords{4, 7} || size == Coords{4, 8} ||
                     size == Coords{5, 7} || size == Coords{5, 8}));

        const auto& movables = map.movables();
        ASSERT_GE(movables.size(), 1u);
        ASSERT_LE(movables.size(), 2u);
        for (std::size_t i = 0; i < movables.size(); ++i) {
            // The id equals the index in the list, so per-id results such as fillCountByID can be
            // read by position.
            EXPECT_EQ(movables[i]->id(), static_cast<std::int32_t>(i));
        }
        oneBlock += movables.size() == 1 ? 1 : 0;

        const int teleports = TeleportCount(map);
        // A single teleport would have no exit, so there is either a full pair or none.
        ASSERT_TRUE(teleports == 0 || teleports == 2);
        if (teleports == 2) {
            ++withTeleport;
            for (const Field* field : map.board()) {
                if (field->type() == FieldType::Teleport) {
                    const auto* twin = static_cast<const TeleportField*>(field)->secondTeleport();
                    ASSERT_NE(twin, nullptr);
                    EXPECT_EQ(twin->secondTeleport(), field);
                    const Coords d = twin->position() - field->position();
                    // The sum of both distances is 1 for direct neighbours, so a diagonal twin
                    // with sum 2 is still allowed.
                    EXPECT_GT(Math::Abs(d.x) + Math::Abs(d.y), 1) << "twin next to its pair";
                }
            }
        }

        // Start state: only the blocks' cells are painted.
        EXPECT_EQ(map.fillCount(), static_cast<std::int32_t>(movables.size()) +
                                       (map.area() - data.emptyFieldsCount));
        EXPECT_EQ(data.moves, *model.solution());
        ASSERT_FALSE(data.moves.empty());
        EXPECT_EQ(data.fillCountByID.size(), movables.size());
        std::int32_t painted = 0;
        for (const std::int32_t count : data.fillCountByID) {
            // A block paints its own start cell, so no count can be 0.
            EXPECT_GE(count, 1);
            painted += count;
        }
        // Each playable cell is painted by exactly one block, so the counts add up to all of them.
        // With 18 playable cells, 11 for block 0 leave 7 for block 1.
        EXPECT_EQ(painted, data.emptyFieldsCount);
        if (movables.size() == 1) {
            EXPECT_EQ(data.aloneMoveCount, static_cast<std::int32_t>(data.moves.size()));
        }

        for (std::size_t i = 0; i < data.moves.size(); ++i) {
            EXPECT_GT(model.Move(data.moves[i]), 0);
            // The board may not be full before the last move, otherwise the stored solution would
            // hold moves after the win.
            if (i + 1 < data.moves.size()) {
                EXPECT_LT(map.fillRate(), 1.0f);
            }
        }
        EXPECT_EQ(map.fillRate(), 1.0f);
    }
    // Makes sure that both kinds of level turned up. Without them the checks on teleports and
    // single blocks would pass without having run.
    EXPECT_GT(withTeleport, 0);
    EXPECT_GT(oneBlock, 0);
}

TEST(LevelGenerationTest, RandomWallsStayOffTheBorder) {
    for (std::int32_t seed = 0; seed < 200; ++seed) {
        Random::Shared().Seed(seed);
        Map map({4, 6});
        // The inner part of a 4 x 6 board has 2 x 4 = 8 cells, so six walls fit. An attempt that
        // finds no place does no harm here, since only the border is checked.
        for (int i = 0; i < 6; ++i) {
            LevelGeneration::AddRandomWall(map);
        }
        for (const Field* field : map.board()) {
            const Coords p = field->position();
            if (p.x == 0 || p.y == 0 || p.x == 3 || p.y == 5) {
                EXPECT_EQ(field->type(), FieldType::Empty) << p.ToString();
            }
        }
    }
}

TEST(LevelGenerationTest, RandomWallGivesUpAfterTenMissesAndRandomMovableAfterTen) {
    // A 3x3 board has one inner cell; once it is a wall no further wall fits.
    Map map({3, 3});
    Random::Shared().Seed(1);
    EXPECT_NE(LevelGeneration::AddRandomWall(map), nullptr);
    // Each try can only hit (1, 1), which is taken now, so the call must come back with null
    // instead of looping forever.
    EXPECT_EQ(LevelGeneration::AddRandomWall(map), nullptr);

    auto walled = ModelFromPicture({"WW", "WW"});
    EXPECT_EQ(LevelGeneration::AddRandomMovable(walled->map(), 0), nullptr);
    // The failed call must not leave a block on the list that has no cell.
    EXPECT_TRUE(walled->map().movables().empty());
}

// Copies the result into a plain vector so that it can be compared with an expected list, order
// included.
std::vector<Coords> Possible(const std::vector<std::string>& picture) {
    const auto model = ModelFromPicture(picture);
    const DirectionList possible = LevelGeneration::FindPossibleMoves(model->map());
    return {possible.begin(), possible.end()};
}

// The result is one list for all blocks: a direction is in it once if at least one block can go
// there. Generation picks from it by index, so another order would change the levels of existing
// seeds.
TEST(LevelGenerationTest, FindPossibleMovesKeepsRightLeftUpDownOrder) {
    EXPECT_EQ(Possible({"...", ".0.", "..."}),
              (std::vector<Coords>{Coords::right, Coords::left, Coords::up, Coords::down}));
    // Block 0 can go right or up, block 1 nowhere; a teleport is a free cell.
    EXPECT_EQ(Possible({"W.W", "W0.", "1WW"}), (std::vector<Coords>{Coords::right, Coords::up}));
    // Right comes from block 1, which has a teleport beside it, and up from block 0 below the
    // other one. The list follows the fixed order and not that of the blocks.
    EXPECT_EQ(Possible({"T..", "0WW", "W1T"}), (std::vector<Coords>{Coords::right, Coords::up}));
    // With no direction left the list is empty, which is what ends a generation.
    EXPECT_TRUE(Possible({"0W"}).empty());
}

// A teleport attempt that cannot place anything makes no draw of its own, so the chance draw
// before it is all it consumes.
TEST(LevelGenerationTest, FailedTeleportAttemptDrawsNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        Coords target;
    };
    // In the last case four cells are free. The target (1, 0) and its neighbours (2, 0) and (1, 1)
    // drop out, which leaves only (2, 1), too few to choose a twin from.
    const std::vector<Case> cases{
        {"wall", {"....", "....", "0W.."}, {1, 0}},
        {"painted", {"....", "....", "0..."}, {0, 0}},
        {"off the board", {"....", "....", "0..."}, {-1, 0}},
        {"too few candidates", {"WWWW", "W..W", "0..W"}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = ModelFromPicture(c.picture);
        Random::Shared().Seed(9);
        EXPECT_EQ(LevelGeneration::AddRandomTeleport(model->map(), c.target), nullptr);
        // After the same seed the next number is equal only if the call in between took none, so
        // comparing one draw is enough.
        const std::uint32_t next = Random::Shared().Next();
        Random::Shared().Seed(9);
        EXPECT_EQ(Random::Shared().Next(), next);
        // A failed attempt must not leave half a pair on the board.
        EXPECT_EQ(TeleportCount(model->map()), 0);
    }
}

TEST(LevelGenerationTest, TeleportTwinIsNeverNextToTheFirst) {
    for (std::int32_t seed = 0; seed < 100; ++seed) {
        // The target is the free cell to the right of block 0, so the attempt has to succeed for
        // every seed and only the twin's place varies.
        auto model = ModelFromPicture({"....", "....", "....", "0..."});
        Random::Shared().Seed(seed);
        TeleportField* first = LevelGeneration::AddRandomTeleport(model->map(), {1, 0});
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->position(), (Coords{1, 0}));
        TeleportField* twin = first->secondTeleport();
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->secondTeleport(), first);
        const Coords d = twin->position() - first->position();
        EXPECT_GT(Math::Abs(d.x) + Math::Abs(d.y), 1);
        // The twin has to be free for a block to come out on it.
        EXPECT_TRUE(twin->canSetMovable());
    }
}

TEST(LevelGenerationTest, BoardStatistics) {
    // Painted cells per id; walls count nowhere.
    auto model = ModelFromPicture({"0..", ".W1", "..."});
    Map& map = model->map();
    model->Move(Coords::down);  // 0 -> (0, 1), 1 -> (2, 0)
    // Each block has its start cell and the one it moved to, so both ids get 2.
    EXPECT_EQ(LevelGeneration::CalculateFillCount(map), (std::vector<std::int32_t>{2, 2}));
    // Of the nine cells one is a wall and four are painted, so four are left to be walled. The
    // board then counts as full, and this is how cells the moves never reached stop blocking the
    // win.
    EXPECT_EQ(LevelGeneration::FillWithWalls(map), 4);
    EXPECT_EQ(map.fillRate(), 1.0f);

    // Playable: free or under a block. Corridors: fewer than three playable neighbours.
    const auto open = ModelFromPicture({"...", ".0.", "..."});
    // The cell under the block is playable as well, so all nine count. An edge cell has three
    // neighbours and the centre four, so only the corners, with two, are corridors.
    EXPECT_EQ(LevelGeneration::CalculateEmptyFields(open->map()), 9);
    EXPECT_EQ(LevelGeneration::CalculateCorridorsCount(open->map()), 4);  // the corners
    const auto ring = ModelFromPicture({"...", ".W.", "0.."});
    EXPECT_EQ(LevelGeneration::CalculateEmptyFields(ring->map()), 8);
    // The wall in the middle takes one neighbour from each edge cell, so all eight cells are left
    // with two.
    EXPECT_EQ(LevelGeneration::CalculateCorridorsCount(ring->map()), 8);
}

// Compares everything the tests can see of two generations, start cells and statistics included.
// Both models need a solution, since the pointers are followed unchecked.
void ExpectSameGeneration(const GeneratedData& a, const GeneratedData& b) {
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.model->levelID(), b.model->levelID());
    EXPECT_EQ(a.model->map().Dump(), b.model->map().Dump());
    EXPECT_EQ(a.model->movableOrigins(), b.model->movableOrigins());
    EXPECT_EQ(*a.model->solution(), *b.model->solution());
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(a.fillCountByID, b.fillCountByID);
    EXPECT_EQ(a.aloneMoveCount, b.aloneMoveCount);
    EXPECT_EQ(a.emptyFieldsCount, b.emptyFieldsCount);
    EXPECT_EQ(a.corridorFieldsCount, b.corridorFieldsCount);
}

// A search keeps one GeneratedData and generates into it: the board rebuilt in place must give
// exactly the level a new one gives, whatever the previous try left behind.
TEST(LevelGenerationTest, GeneratingIntoOldDataGivesTheSameLevels) {
    GeneratedData reused;
    // Remembers where the first board lives. An equal address later shows that the generator kept
    // the object and did not build a new one.
    const Map* board = nullptr;
    for (std::int32_t level = 11; level < 60; ++level) {
        for (std::int32_t tryID = 0; tryID < 6; ++tryID) {
            SCOPED_TRACE(LevelGeneration::GetSeed(level, tryID));
            // The old content comes from another try, often with a different size, number of
            // blocks or teleports, and nothing of it may show in the new level.
            LevelGeneration::InternalGenerateLevel(level, tryID, reused);
            ExpectSameGeneration(reused, LevelGeneration::InternalGenerateLevel(level, tryID));
            if (board == nullptr) {
                board = &reused.model->map();
            }
            EXPECT_EQ(&reused.model->map(), board) << "the board was not rebuilt in place";
        }
    }
}

TEST(LevelGenerationTest, AModelHeldElsewhereOrHeardIsNeverRebuilt) {
    GeneratedData data = LevelGeneration::InternalGenerateLevel(30, 0);
    // This second owner means the model is in use elsewhere, so the next generation must put a new
    // model into data and leave this one alone.
    const std::shared_ptr<GameplayModel> delivered = data.model;
    const std::string dump = delivered->map().Dump();
    LevelGeneration::InternalGenerateLevel(30, 1, data);
    EXPECT_NE(data.model, delivered);
    EXPECT_EQ(delivered->map().Dump(), dump);
    // The reference is generated again from level 30, try 0, and shows that the solution of the
    // held model is intact too, not just its board.
    EXPECT_EQ(*delivered->solution(), LevelGeneration::InternalGenerateLevel(30, 0).moves);

    // A weak pointer is no owner, so here the listener alone has to keep the generator from using
    // the model again.
    const std::weak_ptr<GameplayModel> heard = data.model;
    int moves = 0;
    data.model->OnMove.Add(EventToken{&moves}, [&moves](Coords) { ++moves; });
    LevelGeneration::InternalGenerateLevel(30, 2, data);
    // The old model was dropped and not rebuilt. Generation plays moves on its model, and a
    // listener carried over would have counted them.
    EXPECT_TRUE(heard.expired());
    EXPECT_EQ(moves, 0);
    ExpectSameGeneration(data, LevelGeneration::InternalGenerateLevel(30, 2));
}

TEST(LevelGenerationTest, OneBlockLevelCountsEveryMoveAsAlone) {
    int found = 0;
    // Stops once five levels with a single block are found, and the limit of 400 seeds keeps the
    // loop finite if none come up.
    for (std::int32_t seed = 0; seed < 400 && found < 5; ++seed) {
        const GeneratedData data = LevelGeneration::InternalGenerateLevelFromSeed(1, seed);
        if (data.model->map().movables().size() == 1) {
            ++found;
            EXPECT_EQ(data.aloneMoveCount, static_cast<std::int32_t>(data.moves.size()));
            EXPECT_EQ(data.fillCountByID.size(), 1u);
        }
    }
    // Fewer than five would mean the seeds ran out and the checks above hardly ran.
    EXPECT_EQ(found, 5);
}

}  // namespace
}  // namespace vorlix
