/*
 * Connects the model of one level and the swipe recogniser to the cell and block views of its
 * board. Initialize stores the views, activation subscribes to the events, deactivation undoes
 * those subscriptions, and OnPreDestroy hands the views to their pools. From then on mReleased
 * makes the model and drag handlers return early, since the views may already serve another
 * screen. A recycled screen goes through Reuse, TakeViewLists and Initialize in that order.
 */
#include "board/GameplayScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/EmptyFieldPool.h"
#include "board/FieldView.h"
#include "board/GameplayScreenFactory.h"
#include "board/MovablePool.h"
#include "board/MovableView.h"
#include "board/TeleportFieldPool.h"
#include "board/WallFieldPool.h"
#include "core/Field.h"
#include "core/FillData.h"
#include "core/Gameplay.h"
#include "core/Movable.h"
#include "core/MoveData.h"
#include "input/SwipeController.h"
#include "platform/base/Log.h"

namespace vorlix {

void GameplayScreen::Initialize(Coords size, std::vector<FieldView*> fields,
                                std::vector<MovableView*> movables) {
    // A list of the wrong length is logged, then cut or padded with null so that GetFieldView's
    // index stays inside it: 11 views for a 3 by 4 board become 12, the last one null.
    if (static_cast<std::int64_t>(fields.size()) != std::int64_t{size.x} * size.y) {
        Log::Error("GameplayScreen: " + std::to_string(fields.size()) + " cell views for a " +
                   size.ToString() + " board");
        fields.resize(static_cast<std::size_t>(std::max(0, size.x * size.y)), nullptr);
    }
    mSize = size;
    mFields = std::move(fields);
    mMovables = std::move(movables);
    // Room for a preview of every block the list has room for, so neither a drag nor a level
    // with more blocks than the last allocates.
    mMockMoveFields.reserve(mMovables.capacity() * 4 + 4);
}

FieldView* GameplayScreen::GetFieldView(Coords coords) const {
    if (coords.x < 0 || coords.y < 0 || coords.x >= mSize.x || coords.y >= mSize.y) {
        return nullptr;
    }
    // The height is the stride: on a board 3 wide and 4 high, cell (2, 1) is at 2 * 4 + 1 = 9.
    return mFields[static_cast<std::size_t>(coords.x * mSize.y + coords.y)];
}

void GameplayScreen::OnActivated() {
    // An empty mModel means "not subscribed", so running this twice adds no second handler, and an
    // activation without a level leaves the next one free to try again.
    if (!mModel) {
        mModel = Gameplay::model();
        if (mModel) {
            mModel->OnMovableMoved.Add(this, &GameplayScreen::OnMovableMoved);
            mModel->OnFieldFilled.Add(this, &GameplayScreen::OnFieldFilled);
        } else {
            Log::Warning("GameplayScreen: no level in play to follow");
        }
    }
    if (!mSwipesSubscribed) {
        mSwipesSubscribed = true;
        SwipeController& swipes = SwipeController::Instance();
        mSwipes = &swipes;
        swipes.OnSwipeMove.Add(this, &GameplayScreen::OnSwipeMove);
        swipes.OnSwipeSuccess.Add(this, &GameplayScreen::OnSwipeSuccess);
        swipes.OnSwipeFail.Add(this, &GameplayScreen::OnSwipeFail);
    }
}

void GameplayScreen::OnDeactivated() {
    if (mModel) {
        mModel->OnMovableMoved.Remove(this, &GameplayScreen::OnMovableMoved);
        mModel->OnFieldFilled.Remove(this, &GameplayScreen::OnFieldFilled);
        // Letting go of the model makes the next activation pick up the level then in play.
        mModel.reset();
    }
    if (mSwipesSubscribed) {
        mSwipesSubscribed = false;
        if (SwipeController* swipes = mSwipes.get()) {
            swipes->OnSwipeMove.Remove(this, &GameplayScreen::OnSwipeMove);
            swipes->OnSwipeSuccess.Remove(this, &GameplayScreen::OnSwipeSuccess);
            swipes->OnSwipeFail.Remove(this, &GameplayScreen::OnSwipeFail);
        }
        mSwipes = nullptr;
    }
}

void GameplayScreen::OnMovableMoved(const MoveData& data) {
    if (mReleased || data.movable == nullptr) {
        return;
    }
    const std::int32_t id = data.movable->id();
    // The block's id is its index in mMovables; the entry is null where no view could be made.
    if (id < 0 || static_cast<std::size_t>(id) >= mMovables.size() || mMovables[id] == nullptr) {
        Log::Error("GameplayScreen: no view for block " + std::to_string(id));
        return;
    }
    mMovables[static_cast<std::size_t>(id)]->Move(data.to);
}

void GameplayScreen::OnFieldFilled(const FillData& data) {
    if (mReleased || data.field == nullptr) {
        return;
    }
    if (FieldView* view = GetFieldView(data.field->position())) {
        view->Fill(data.direction, colorConfig(), data.field->fillID());
    } else {
        Log::Error("GameplayScreen: no view for cell " + data.field->position().ToString());
    }
}

void GameplayScreen::OnSwipeMove(Vector2 move) {
    if (mReleased) {
        return;
    }
    const Vector2 projected = SwipeController::ProjectOnAxis(move);
    const Coords direction = SwipeController::CalculateDirection(projected);
    if (direction == Coords::zero) {
        ResetMockMoveFields();
        return;
    }
    // The previewed cells lie on one side of the blocks, so a turn of the drag clears them before
    // the other side is painted.
    if (direction != mMockMoveDirection) {
        ResetMockMoveFields();
        mMockMoveDirection = direction;
    }
    // The larger magnitude is the distance along the swipe's axis: (0, -0.4) gives 0.4.
    const float amount = std::max(std::abs(projected.x), std::abs(projected.y));
    for (std::size_t i = 0; i < mMovables.size(); ++i) {
        if (mMovables[i] == nullptr) {
            continue;
        }
        FieldView* view = GetFieldView(mMovables[i]->position() + direction);
        // A neighbour off the board gives null, and a cell already filled keeps its paint. Only a
        // cell whose MockFill returns true is listed for the later reset.
        if (view != nullptr && !view->filled() &&
            view->MockFill(direction, colorConfig(), static_cast<std::int32_t>(i), amount)) {
            AddMockMoveField(view);
        }
    }
}

void GameplayScreen::OnSwipeSuccess(Vector2, Coords) {
    ResetMockMoveFields();
}

void GameplayScreen::OnSwipeFail() {
    ResetMockMoveFields();
}

void GameplayScreen::AddMockMoveField(FieldView* field) {
    mMockMoveFields.push_back(field);
}

void GameplayScreen::ResetMockMoveFields() {
    for (FieldView* view : mMockMoveFields) {
        view->ResetFill();
    }
    mMockMoveFields.clear();
}

void GameplayScreen::OnPreDestroy() {
    // Each view goes back exactly once, however often this is called.
    if (mReleased) {
        return;
    }
    mReleased = true;
    // These views are also in mFields, so the list is just emptied; releasing from both would
    // return a view twice.
    mMockMoveFields.clear();
    for (FieldView* view : mFields) {
        ReleaseView(view);
    }
    for (MovableView* view : mMovables) {
        if (view == nullptr) {
            continue;
        }
        if (auto* reusable = view->GetComponent<MovableReusable>()) {
            MovablePool::Instance().ReleaseInstance(*reusable);
        }
    }
    // The lists keep their length but hold null, so a later lookup gives none instead of a view
    // that has gone back to its pool.
    mFields.assign(mFields.size(), nullptr);
    mMovables.assign(mMovables.size(), nullptr);
}

// False tells the caller that no pool took the screen.
bool GameplayScreen::Recycle() {
    GameplayScreenFactory* pool = mPool.get();
    return pool != nullptr && pool->ReleaseScreen(*this);
}

void GameplayScreen::Reuse() {
    Revive();
    // Without this the handlers would stay silent and OnPreDestroy would not release the next
    // level's views.
    mReleased = false;
    mMockMoveFields.clear();
    mMockMoveDirection = Coords::zero;
    mTutorialOverlay = nullptr;
}

void GameplayScreen::TakeViewLists(std::vector<FieldView*>& fields,
                                   std::vector<MovableView*>& movables) {
    // Clearing a vector keeps its capacity, and the swap passes that to the caller. The caller's
    // lists should be empty, as their contents end up in the screen. With the size at zero,
    // GetFieldView gives none until Initialize runs.
    mFields.clear();
    mMovables.clear();
    fields.swap(mFields);
    movables.swap(mMovables);
    mSize = Coords::zero;
}

void GameplayScreen::ReleaseView(FieldView* view) {
    if (view == nullptr) {
        return;
    }
    // The reusable component beside the view tells which pool it came from; a view with none of
    // the three is left alone.
    if (auto* teleport = view->GetComponent<TeleportFieldReusable>()) {
        TeleportFieldPool::Instance().ReleaseInstance(*teleport);
    } else if (auto* empty = view->GetComponent<EmptyFieldReusable>()) {
        EmptyFieldPool::Instance().ReleaseInstance(*empty);
    } else if (auto* wall = view->GetComponent<WallFieldReusable>()) {
        WallFieldPool::Instance().ReleaseInstance(*wall);
    }
}

}  // namespace vorlix
