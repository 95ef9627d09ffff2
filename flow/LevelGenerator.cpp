#include "flow/LevelGenerator.h"

#include <string>

#include "levels/LevelGeneration.h"
#include "levels/LevelQuality.h"
#include "platform/base/Log.h"

namespace vorlix {

void LevelGenerator::GenerateLevel(std::int32_t levelID) {
    StopSearch();
    mSearchTask = StartTask(GenerateLevelCor(levelID));
}

void LevelGenerator::GenerateLevelFromSeed(std::int32_t levelID, std::int32_t seed) {
    GeneratedData data = LevelGeneration::InternalGenerateLevelFromSeed(levelID, seed);
    // A board without block 0 (or without any block) is a level nobody can play; search
    // instead. The search of this tier: a subclass would answer with the same seed again.
    if (!LevelQuality::HasFirstBlock(data)) {
        Log::Error("LevelGenerator: seed " + std::to_string(seed) + " of level " +
                   std::to_string(levelID) + " places no block 0; searching instead");
        LevelGenerator::GenerateLevel(levelID);
        return;
    }
    RaiseGenerated(data.model);
}

void LevelGenerator::StopSearch() {
    mSearchTask.Stop();
    mSearchTask.Clear();
    mSearch.Stop();
}

void LevelGenerator::RaiseGenerated(const std::shared_ptr<GameplayModel>& model) {
    if (OnGenerated.HasSubscribers()) {
        OnGenerated.Raise(model);
    }
}

Task LevelGenerator::GenerateLevelCor(std::int32_t levelID) {
    mSearch.Start(levelID);
    co_await NextFrame{};
    while (!mSearch.Step()) {
        co_await NextFrame{};
    }
    // Keep our own reference: a handler may start another search, which replaces the data.
    const std::shared_ptr<GameplayModel> model = mSearch.model();
    RaiseGenerated(model);
    co_await NextFrame{};
}

}  // namespace vorlix
