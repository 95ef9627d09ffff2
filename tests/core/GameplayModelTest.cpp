/*
 * Plays swipes on small boards and checks the painted cells, the events and the start state that
 * Reset returns to. Boards come from text pictures whose top row is the highest y. A swipe moves
 * each block at most one cell, paints the cell entered and may add a teleport jump; the model then
 * raises a move event or an empty move, and a win last. Recorder turns these events into text, so
 * their order can be compared.
 */
#include "core/GameplayModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardPicture.h"
#include "platform/base/Log.h"

namespace vorlix {
namespace {

using testing::ModelFromPicture;

// Records every event of a model as text, in the order raised.
struct Recorder {
    std::vector<std::string> events;
    // The handlers hold this object's address and are not removed, so a recorder must stay in
    // place and outlive every later move of its model. Tests declare it after the model and make
    // no moves once it is gone.
    explicit Recorder(GameplayModel& model) {
        model.OnMovableMoved.Add(EventToken{this}, [this](const MoveData& m) {
            events.push_back("moved " + std::to_string(m.movable->id()) + " " + m.from.ToString() +
                             "->" + m.to.ToString());
        });
        model.OnFieldFilled.Add(EventToken{this}, [this](const FillData& f) {
            events.push_back("filled " + f.field->position().ToString());
        });
        model.OnMove.Add(EventToken{this},
                         [this](Coords d) { events.push_back("move " + d.ToString()); });
        model.OnEmptyMove.Add(EventToken{this}, [this] { events.push_back("empty"); });
        model.OnWin.Add(EventToken{this}, [this](GameplayModel&) { events.push_back("win"); });
    }
};

TEST(GameplayModelTest, RecordsStartCellsAndReportsNoSolution) {
    auto model = ModelFromPicture({"..1", "0.."});
    // Row 0 of the picture is y = 1 here, so block 1 starts at (2, 1) and block 0 at (0, 0).
    EXPECT_EQ(model->movableOrigins(), (std::vector<Coords>{{0, 0}, {2, 1}}));
    EXPECT_EQ(model->solution(), nullptr);
}

TEST(GameplayModelTest, BlockedSwipeIsAnEmptyMoveOnly) {
    // Off the board, a wall, a painted cell: block 0 cannot go left, down or right.
    auto model = ModelFromPicture({"...", "0W."});
    Recorder recorder(*model);
    for (Coords direction : {Coords::left, Coords::down, Coords::right}) {
        EXPECT_EQ(model->Move(direction), 0);
    }
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"empty", "empty", "empty"}));
}

TEST(GameplayModelTest, BlocksInARowOnlyTheFrontOneStepsWhateverTheOrder) {
    // Blocks are listed in id order, so the two pictures process the rows in both orders.
    for (const auto& picture : {std::vector<std::string>{"01."}, std::vector<std::string>{"10."}}) {
        auto model = ModelFromPicture(picture);
        EXPECT_EQ(model->Move(Coords::right), 1);
        // M is a cell with a block and 1 a painted cell, whoever painted it. The front block moved
        // to x = 2, and the one behind could not enter the cell it had just left, since that stays
        // painted.
        EXPECT_EQ(model->map().Dump(), "M1M\n");
        // The middle character of the picture is the front block: 1 in the first picture, 0 in the
        // second.
        EXPECT_EQ(model->map().GetField({2, 0})->fillID(), picture[0][1] - '0');
    }
}

TEST(GameplayModelTest, TeleportJumpsToAFreeTwin) {
    auto model = ModelFromPicture({"..T", "0T."});
    Recorder recorder(*model);
    EXPECT_EQ(model->Move(Coords::right), 1);  // the jump is not a step
    // Each arrival is reported as moved and then filled, for the step and again for the jump,
    // while the swipe itself is reported once at the end.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"moved 0 (0, 0)->(1, 0)", "filled (1, 0)",
                                        "moved 0 (1, 0)->(2, 1)", "filled (2, 1)", "move (1, 0)"}));
    const Map& map = model->map();
    EXPECT_EQ(map.GetField({1, 0})->movable(), nullptr);
    EXPECT_EQ(map.GetField({1, 0})->fillID(), 0);
    EXPECT_EQ(map.GetField({2, 1})->movable(), map.movables()[0]);
}

TEST(GameplayModelTest, TeleportWithATakenTwinKeepsTheBlock) {
    // Block 1 stands on the twin, so block 0 stays on the teleport it entered.
    auto model = ModelFromPicture({"..1", "0T.", "..T"});
    model->map().movables()[1]->SetField(model->map().GetField({2, 0}));
    Recorder recorder(*model);
    EXPECT_EQ(model->Move(Coords::right), 1);
    EXPECT_EQ(model->map().movables()[0]->position(), Coords(1, 1));
    // The three are moved, filled and move; a jump would have added two more.
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST(GameplayModelTest, ABlockStartingOnATeleportStepsOffWithoutJumping) {
    auto model = ModelFromPicture({"a..", "...", "..T"});
    // The jump belongs to entering a teleport. The twin at (2, 0) is free here, yet the block
    // simply steps to (1, 2).
    EXPECT_EQ(model->Move(Coords::right), 1);
    EXPECT_EQ(model->map().movables()[0]->position(), Coords(1, 2));
}

TEST(GameplayModelTest, WrongDirectionIsLoggedAndStillApplied) {
    auto model = ModelFromPicture({"...", "...", "0.."});
    Recorder recorder(*model);
    LogCapture log;
    // With no offset the target is the block's own cell, which is taken, so nothing moves and the
    // swipe counts as empty.
    EXPECT_EQ(model->Move({0, 0}), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Incorrect direction: (0, 0)"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"empty"}));

    EXPECT_EQ(model->Move({1, 1}), 1);  // diagonal: logged, but the vector is used
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Incorrect direction: (1, 1)"));
    EXPECT_EQ(model->map().movables()[0]->position(), Coords(1, 1));
}

TEST(GameplayModelTest, WinIsRaisedOnceAfterTheLastPaintOfTheSwipe) {
    auto model = ModelFromPicture({"W.", "..", "0W"});  // handcrafted level 2
    Recorder recorder(*model);
    model->Move(Coords::up);
    model->Move(Coords::right);
    // The path is (0, 0), (0, 1), (1, 1), (1, 2). Clearing here leaves only the events of the last
    // step.
    recorder.events.clear();
    EXPECT_EQ(model->Move(Coords::up), 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"moved 0 (1, 1)->(1, 2)", "filled (1, 2)",
                                                         "move (0, 1)", "win"}));
    // Two walls and four painted cells make six of six.
    EXPECT_EQ(model->map().fillRate(), 1.0f);
    recorder.events.clear();
    for (Coords direction : Coords::all) {
        model->Move(direction);
    }
    // On a full board each swipe is empty, and the win is not raised again.
    EXPECT_EQ(recorder.events, std::vector<std::string>(4, "empty"));
}

TEST(GameplayModelTest, WinWithoutSubscribersIsSkipped) {
    auto model = ModelFromPicture({".", "0"});
    EXPECT_EQ(model->Move(Coords::up), 1);
    EXPECT_EQ(model->map().fillRate(), 1.0f);
}

TEST(GameplayModelTest, ResetRestoresTheStartStateSilently) {
    auto model = ModelFromPicture({"..T", "0W1", "T.."});
    model->Move(Coords::up);
    model->Move(Coords::right);
    model->Move(Coords::down);
    // The start state counts three painted cells, the wall and two start cells. This makes sure
    // that the swipes, including block 1's jump from (2, 2) to (0, 0), left something for Reset to
    // undo.
    ASSERT_GT(model->map().fillCount(), 4);

    Recorder recorder(*model);
    model->Reset();
    // Both blocks were put back on their cells, yet subscribers hear nothing of it.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(model->map().Dump(), "00T\nMWM\nT00\n");
    EXPECT_EQ(model->map().movables()[0]->position(), Coords(0, 1));
    EXPECT_EQ(model->map().movables()[1]->position(), Coords(2, 1));
    EXPECT_FLOAT_EQ(model->map().fillRate(), 3.0f / 9.0f);  // one wall, two start cells
    const auto* teleport = static_cast<const TeleportField*>(model->map().GetField({2, 2}));
    // Reset clears paint and blocks but keeps the teleports linked.
    EXPECT_EQ(teleport->secondTeleport(), model->map().GetField({0, 0}));
}

TEST(GameplayModelTest, RecordStartTakesARebuiltBoardAsANewLevel) {
    auto model = ModelFromPicture({"..T", "0W1", "T.."});
    Recorder recorder(*model);
    model->Move(Coords::up);

    Map& map = model->map();
    // Rebuilding drops the old blocks, so the new one is added before RecordStart; the origins are
    // taken from the board as it stands at that call.
    map.Rebuild({2, 2});
    map.AddMovable(0, {1, 0});
    model->RecordStart(7);
    EXPECT_EQ(model->levelID(), 7);
    EXPECT_EQ(model->movableOrigins(), (std::vector<Coords>{{1, 0}}));
    // Here the solution is present but empty, whereas a model fresh from a picture has none at
    // all.
    ASSERT_NE(model->solution(), nullptr);
    EXPECT_TRUE(model->solution()->empty());

    recorder.events.clear();
    // The recorder subscribed before the rebuild and still gets the events, so the model keeps its
    // subscribers.
    EXPECT_EQ(model->Move(Coords::up), 1);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"moved 0 (1, 0)->(1, 1)", "filled (1, 1)", "move (0, 1)"}));
    model->Reset();
    // Reset goes back to (1, 0), the start recorded last, and not to the first board's cells.
    EXPECT_EQ(map.Dump(), "00\n0M\n");
}

}  // namespace
}  // namespace vorlix
