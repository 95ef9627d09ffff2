#pragma once

#include <cstdint>
#include <memory>

#include "core/GameplayModel.h"
#include "levels/GeneratedData.h"

namespace vorlix {

// The search for a generated level, one try per step, so a per-frame driver never carries
// more than one generation and one check in a frame:
//
//     search.Start(levelID);          // try 0 is generated at once
//     ... next frame and every one after:
//     if (search.Step()) Deliver(search.model());
//
// Try k uses seed levelID * 100 + k and is judged, in the step after it was made, with
// tolerance (k + 1) / 200. There is no limit on the tries; from the 200th on every level with
// a move passes.
class LevelSearch {
public:
    LevelSearch() = default;
    explicit LevelSearch(std::int32_t levelID) { Start(levelID); }

    // Drops any search in progress and generates the first try of `levelID`.
    void Start(std::int32_t levelID);
    // Abandons the search; it will not finish.
    void Stop();
    // Judges the latest try. When it passes the search is finished and true is returned;
    // otherwise the next try is generated and false is returned. Once finished, returns true
    // without doing anything; when not started, returns false.
    bool Step();
    // Steps until finished (tools and tests; the game spreads the steps over frames).
    const GeneratedData& RunToEnd();

    bool running() const { return mState == State::Running; }
    bool finished() const { return mState == State::Finished; }
    std::int32_t levelID() const { return mLevelID; }
    // Generations made so far for this level.
    std::int32_t tryCount() const { return mTryCount; }
    // The index of the latest try (the delivered one once finished), from 0.
    std::int32_t tryIndex() const { return mTryCount - 1; }
    // The latest try; the delivered level once finished.
    const GeneratedData& data() const { return mData; }
    const std::shared_ptr<GameplayModel>& model() const { return mData.model; }

    // The tolerance the latest of `tryCount` tries is judged with.
    static float Tolerance(std::int32_t tryCount) { return static_cast<float>(tryCount) / 200.0f; }

private:
    enum class State { Idle, Running, Finished };

    void Generate();

    State mState = State::Idle;
    std::int32_t mLevelID = 0;
    std::int32_t mTryCount = 0;
    GeneratedData mData;
};

}  // namespace vorlix
