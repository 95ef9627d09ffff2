#include "levels/LevelSearch.h"

#include "levels/LevelGeneration.h"
#include "levels/LevelQuality.h"

namespace vorlix {

void LevelSearch::Start(std::int32_t levelID) {
    mLevelID = levelID;
    mTryCount = 0;
    mState = State::Running;
    Generate();
}

void LevelSearch::Stop() {
    mState = State::Idle;
    mTryCount = 0;
    mData = GeneratedData();
}

bool LevelSearch::Step() {
    if (mState != State::Running) {
        return mState == State::Finished;
    }
    if (LevelQuality::Check(mData, Tolerance(mTryCount))) {
        mState = State::Finished;
        return true;
    }
    Generate();
    return false;
}

const GeneratedData& LevelSearch::RunToEnd() {
    while (running() && !Step()) {
    }
    return mData;
}

void LevelSearch::Generate() {
    // Into the previous try's data: its board is rebuilt in place unless the model was handed
    // out.
    LevelGeneration::InternalGenerateLevel(mLevelID, mTryCount, mData);
    ++mTryCount;
}

}  // namespace vorlix
