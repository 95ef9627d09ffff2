/*
 * Applies swipes to the board and reports what they did. Move changes the whole board first, a
 * step per block and then the teleport jumps, and raises events only afterwards, so handlers see
 * the finished position. The events for single moves come first, then OnMove and the win check, or
 * OnEmptyMove alone if nothing moved. RecordOrigins notes the start cells that Reset returns the
 * blocks to.
 */
#include "core/GameplayModel.h"

#include "core/Math.h"
#include "core/TeleportField.h"
#include "platform/base/Log.h"

namespace vorlix {

GameplayModel::GameplayModel(std::int32_t levelID, std::unique_ptr<Map> map,
                             std::optional<std::vector<Coords>> solution)
    : mLevelID(levelID), mMap(std::move(map)), mSolution(std::move(solution)) {
    RecordOrigins();
}

void GameplayModel::ReserveSubscribers(std::size_t count) {
    OnFieldFilled.Reserve(count);
    OnMovableMoved.Reserve(count);
    OnMove.Reserve(count);
    OnEmptyMove.Reserve(count);
    OnWin.Reserve(count);
}

void GameplayModel::RecordStart(std::int32_t levelID) {
    mLevelID = levelID;
    if (mSolution) {
        // Clearing instead of replacing the vector keeps its capacity for the next level.
        mSolution->clear();
    } else {
        mSolution.emplace();
    }
    RecordOrigins();
}

void GameplayModel::RecordOrigins() {
    const std::size_t blocks = mMap->movables().size();
    mMovableOrigins.clear();
    mMovableOrigins.reserve(blocks);
    // A move records at most a step and a jump per block: the scratch lists never grow again.
    mMoveScratch.reserve(2 * blocks);
    mTeleportScratch.reserve(blocks);
    // Entry i belongs to block i of the map's list; Reset pairs them by index.
    for (const Movable* movable : mMap->movables()) {
        mMovableOrigins.push_back(movable->position());
    }
}

std::int32_t GameplayModel::Move(Coords direction) {
    if (direction.x * direction.y != 0 || Math::Abs(direction.x + direction.y) != 1) {
        Log::Error("Incorrect direction: " + direction.ToString());
    }

    std::vector<MoveData> moves = std::move(mMoveScratch);
    std::vector<TeleportField*> entered = std::move(mTeleportScratch);
    moves.clear();
    entered.clear();
    std::int32_t steps = 0;

    for (Movable* movable : mMap->movables()) {
        Field* from = movable->field();
        if (from == nullptr) {
            continue;
        }
        // A cell keeps its paint when its block leaves. With blocks at (0, 0) and (1, 0) and a
        // swipe to the right, the second may go to (2, 0), but the first stays put in either
        // processing order.
        const Coords to = from->position() + direction;
        // The map's state grid answers canSetMovable without visiting the target cell.
        if (!mMap->CanEnter(to)) {
            continue;
        }
        Field* target = mMap->GetField(to);
        movable->SetField(target);
        moves.emplace_back(movable, from->position(), target->position(), direction);
        ++steps;
        if (target->type() == FieldType::Teleport) {
            entered.push_back(static_cast<TeleportField*>(target));
        }
    }

    // Jumps wait until every block has stepped, so a twin is judged by the board after the steps.
    // If two blocks enter both ends of a pair in one swipe, each finds its twin occupied and both
    // stay. Jumps are not added to the list, so no block jumps straight back.
    for (TeleportField* teleport : entered) {
        Movable* movable = teleport->movable();
        TeleportField* twin = teleport->secondTeleport();
        if (movable == nullptr || twin == nullptr || !twin->canSetMovable()) {
            continue;
        }
        // Linking from the twin's side also takes the block off the first teleport, which stays
        // painted.
        twin->SetMovable(movable);
        moves.emplace_back(movable, teleport->position(), twin->position(), direction);
    }

    // Nobody listens during a generation; a handler can only subscribe others once one runs.
    if (OnMovableMoved.HasSubscribers() || OnFieldFilled.HasSubscribers()) {
        for (const MoveData& move : moves) {
            OnMovableMoved.Raise(move);
            OnFieldFilled.Raise(FillData(mMap->GetField(move.to), direction));
        }
    }

    const bool moved = !moves.empty();
    // Handed back before OnMove and OnEmptyMove, so a swipe made by their handlers can use the
    // reserved lists again.
    mMoveScratch = std::move(moves);
    mTeleportScratch = std::move(entered);
    if (!moved) {
        OnEmptyMove.Raise();
        return 0;
    }
    OnMove.Raise(direction);
    CheckWin();
    return steps;
}

void GameplayModel::CheckWin() {
    // Subscribers are checked first because fillRate visits every cell, a cost that a move nobody
    // follows can skip.
    if (OnWin.HasSubscribers() && mMap->fillRate() >= 1.0f) {
        OnWin.Raise(*this);
    }
}

void GameplayModel::Reset() {
    // All cells are cleared before any block is placed; clearing a start cell later would remove
    // its block and paint again.
    for (Field* field : mMap->board()) {
        field->Reset();
    }
    const auto& movables = mMap->movables();
    // Blocks added after the origins were recorded have none to return to. They stay off the
    // board, where Move skips them because their field is null.
    for (std::size_t i = 0; i < movables.size() && i < mMovableOrigins.size(); ++i) {
        mMap->GetField(mMovableOrigins[i])->SetMovable(movables[i]);
    }
}

}  // namespace vorlix
