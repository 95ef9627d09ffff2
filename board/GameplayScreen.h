#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Coords.h"
#include "platform/base/Vector2.h"
#include "screen/ScreenView.h"

namespace vorlix {

class FieldView;
class GameplayModel;
class GameplayScreenFactory;
class MovableView;
class SwipeController;
struct FillData;
struct MoveData;

// The board screen of one level: relays the model's steps and paints to its views, previews
// a drag by half-painting the cells the blocks would enter, and gives its views back to their
// pools just before it is destroyed. A screen made by the factory goes back to the factory
// instead of being destroyed, and is used again for a later level.
class GameplayScreen : public ScreenView, public PreDestroyHandler {
public:
    GameplayScreen() = default;
    // A template holds no views: a copy starts without any, and outside any pool.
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

    // Set by the factory that pools the screen; none means the screen is destroyed as usual.
    void setPool(GameplayScreenFactory* pool) { mPool = pool; }
    // The tutorial overlay the factory put on the screen; it goes when the screen is recycled.
    void setTutorialOverlay(RectTransform* overlay) { mTutorialOverlay = overlay; }
    RectTransform* tutorialOverlay() const { return mTutorialOverlay.get(); }
    // Makes a recycled screen ready to be built again: no views, no preview, destroyable.
    void Reuse();
    // Moves the (emptied) view lists out, so that the next build fills them without
    // allocating.
    void TakeViewLists(std::vector<FieldView*>& fields, std::vector<MovableView*>& movables);

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    bool Recycle() override;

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
    Ref<GameplayScreenFactory> mPool;
    Ref<RectTransform> mTutorialOverlay;
    bool mSwipesSubscribed = false;
    bool mReleased = false;
};

}  // namespace vorlix
