#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Coords.h"
#include "platform/Vector2.h"
#include "ui/ScreenView.h"

namespace vorlix {

class FieldView;
class GameplayModel;
class MovableView;
class SwipeController;
struct FillData;
struct MoveData;

// The board screen of one level: relays the model's steps and paints to its views, previews
// a drag by half-painting the cells the blocks would enter, and gives its views back to their
// pools just before it is destroyed.
class GameplayScreen : public ScreenView, public PreDestroyHandler {
public:
    GameplayScreen() = default;
    // A template holds no views: a copy starts without any.
    GameplayScreen(const GameplayScreen& other) : ScreenView(other) {}

    // `fields` holds the cells column by column (x outer, y inner) for a board of `size`.
    void Initialize(Coords size, std::vector<FieldView*> fields,
                    std::vector<MovableView*> movables);
    // None off the board.
    FieldView* GetFieldView(Coords coords) const;

    Coords size() const { return mSize; }
    const std::vector<MovableView*>& movables() const { return mMovables; }
    const std::vector<FieldView*>& mockMoveFields() const { return mMockMoveFields; }
    Coords mockMoveDirection() const { return mMockMoveDirection; }

    void OnPreDestroy() override;

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void OnMovableMoved(const MoveData& data);
    void OnFieldFilled(const FillData& data);
    void OnSwipeMove(Vector2 move);
    void OnSwipeSuccess(Vector2 move, Coords direction);
    void OnSwipeFail();
    void AddMockMoveField(FieldView* field);
    void ResetMockMoveFields();
    static void ReleaseView(FieldView* view);

    Coords mSize;
    std::vector<FieldView*> mFields;
    std::vector<MovableView*> mMovables;
    std::vector<FieldView*> mMockMoveFields;
    Coords mMockMoveDirection;
    // The model subscribed to, so that the same one is unsubscribed from.
    std::shared_ptr<GameplayModel> mModel;
    Ref<SwipeController> mSwipes;
    bool mSwipesSubscribed = false;
    bool mReleased = false;
};

}  // namespace vorlix
