#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/Coords.h"
#include "core/FillData.h"
#include "core/Map.h"
#include "core/MoveData.h"
#include "platform/base/Event.h"

namespace vorlix {

class TeleportField;

// One level in play: its number, its board, its solution (absent for handcrafted levels), the
// blocks' start cells, the move rule and the events that tell the rest of the game what a
// swipe did.
class GameplayModel {
public:
    // `map` must already hold its blocks on their start cells.
    GameplayModel(std::int32_t levelID, std::unique_ptr<Map> map,
                  std::optional<std::vector<Coords>> solution);
    GameplayModel(const GameplayModel&) = delete;
    GameplayModel& operator=(const GameplayModel&) = delete;

    std::int32_t levelID() const { return mLevelID; }
    Map& map() { return *mMap; }
    const Map& map() const { return *mMap; }
    // nullptr when the level has no solution.
    const std::vector<Coords>* solution() const { return mSolution ? &*mSolution : nullptr; }
    std::vector<Coords>* solution() { return mSolution ? &*mSolution : nullptr; }
    const std::vector<Coords>& movableOrigins() const { return mMovableOrigins; }

    // Applies one swipe and returns how many blocks took a step (jumps not counted).
    std::int32_t Move(Coords direction);
    // Back to the start state; raises nothing.
    void Reset();
    // Makes the blocks as they stand now on the map the start state of level `levelID`, with
    // an empty solution: for a builder that rebuilds the map of a model nobody else holds
    // instead of making a new one. Subscribers are kept.
    void RecordStart(std::int32_t levelID);
    // Room in every event for `count` subscribers: a level is installed and followed without
    // allocating once it has arrived.
    void ReserveSubscribers(std::size_t count);

    Event<const FillData&> OnFieldFilled;
    Event<const MoveData&> OnMovableMoved;
    Event<Coords> OnMove;
    Event<> OnEmptyMove;
    Event<GameplayModel&> OnWin;

private:
    void CheckWin();
    void RecordOrigins();

    std::int32_t mLevelID;
    std::unique_ptr<Map> mMap;
    std::vector<Coords> mMovableOrigins;
    std::optional<std::vector<Coords>> mSolution;
    // Reused between swipes so that a move allocates nothing; a swipe made from inside an
    // event handler finds them taken and uses its own.
    std::vector<MoveData> mMoveScratch;
    std::vector<TeleportField*> mTeleportScratch;
};

}  // namespace vorlix
