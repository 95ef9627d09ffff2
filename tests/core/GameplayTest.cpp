/*
 * Checks the static hub that passes on the events of whichever model is current. The fixture
 * counts what arrives at the hub while the tests swap models and swipe. Replacing a model has to
 * detach the old one, and setting the same one again must not attach it twice. Hub and
 * subscriptions are shared by the whole process, so the fixture undoes them after each test.
 */
#include "core/Gameplay.h"

#include <gtest/gtest.h>

#include "BoardPicture.h"

namespace vorlix {
namespace {

using testing::ModelFromPicture;

class GameplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gameplay::OnMove.Add(EventToken{this}, [this](Coords) { ++moves; });
        Gameplay::OnEmptyMove.Add(EventToken{this}, [this] { ++emptyMoves; });
        Gameplay::OnMovableMoved.Add(EventToken{this}, [this](const MoveData&) { ++steps; });
        Gameplay::OnWin.Add(EventToken{this}, [this](GameplayModel& m) { winner = &m; });
    }
    // The hub outlives the fixture, and its handlers point into it, so they are removed before the
    // object goes away. Clearing the model releases the hub's hold on the last board.
    void TearDown() override {
        Gameplay::OnMove.Remove(EventToken{this});
        Gameplay::OnEmptyMove.Remove(EventToken{this});
        Gameplay::OnMovableMoved.Remove(EventToken{this});
        Gameplay::OnWin.Remove(EventToken{this});
        Gameplay::setModel(nullptr);
    }
    int moves = 0;
    int emptyMoves = 0;
    int steps = 0;
    GameplayModel* winner = nullptr;
};

TEST_F(GameplayTest, RepublishesOnlyTheCurrentModel) {
    auto first = ModelFromPicture({"..", "0."});
    auto second = ModelFromPicture({"..", "0."});
    Gameplay::setModel(first);
    Gameplay::setModel(second);
    EXPECT_EQ(Gameplay::model(), second);

    first->Move(Coords::up);
    // The replaced model still moves, but none of its events reach the hub.
    EXPECT_EQ(moves + steps, 0);
    second->Move(Coords::up);
    second->Move(Coords::left);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(steps, 1);
    // After the step up the block is at (0, 1), where left is off the board.
    EXPECT_EQ(emptyMoves, 1);
}

TEST_F(GameplayTest, WritingTheSameModelTwiceDoesNotDoubleEvents) {
    auto model = ModelFromPicture({".", "0"});
    Gameplay::setModel(model);
    Gameplay::setModel(model);
    EXPECT_EQ(model->OnMove.SubscriberCount(), 1u);
    model->Move(Coords::up);
    EXPECT_EQ(moves, 1);
    // One step fills the two-cell board, so the same swipe also reports the win.
    EXPECT_EQ(winner, model.get());
}

TEST_F(GameplayTest, ModelSubscribersRunWithoutHubSubscribers) {
    // The framework calls TearDown again after the test, so removing a token that is already gone
    // must do no harm.
    TearDown();  // nobody listens to the hub now
    auto model = ModelFromPicture({".", "0"});
    Gameplay::setModel(model);
    int own = 0;
    model->OnMove.Add(EventToken{&own}, [&](Coords) { ++own; });
    model->Move(Coords::up);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(moves, 0);
}

}  // namespace
}  // namespace vorlix
