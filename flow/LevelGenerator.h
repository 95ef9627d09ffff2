#pragma once

#include <cstdint>
#include <memory>

#include "core/GameplayModel.h"
#include "levels/LevelGenerationConstants.h"
#include "levels/LevelSearch.h"
#include "platform/base/Event.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/engine/Task.h"

namespace vorlix {

// The scene's level supply. This tier searches: one generation per frame, each judged in the
// frame after it was made, until one passes the quality gates. Subclasses answer some levels
// at once (a baked seed, a handcrafted layout) and hand the rest down.
class LevelGenerator : public SingletonBehaviour<LevelGenerator>, public LevelGenerationConstants {
public:
    // Raised with each finished level.
    Event<const std::shared_ptr<GameplayModel>&> OnGenerated;

    // Stops a search still running (its level is never delivered) and starts one for
    // `levelID`; the level arrives through OnGenerated some frames later.
    virtual void GenerateLevel(std::int32_t levelID);
    // Generates once with `seed`, without quality gates, and raises OnGenerated before it
    // returns.
    void GenerateLevelFromSeed(std::int32_t levelID, std::int32_t seed);

    bool searching() const { return mSearchTask.running(); }

protected:
    void StopSearch();
    void RaiseGenerated(const std::shared_ptr<GameplayModel>& model);

private:
    Task GenerateLevelCor(std::int32_t levelID);

    LevelSearch mSearch;
    TaskHandle mSearchTask;
};

}  // namespace vorlix
