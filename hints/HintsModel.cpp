#include "hints/HintsModel.h"

namespace vorlix {

void HintsModel::Reset(const std::shared_ptr<const GameplayModel>& model) {
    const std::int32_t previousLevelID = mCurrentLevelID;
    mCurrentLevelID = model ? model->levelID() : -1;
    mCurrentMove = 0;
    mIsCorrect = true;
    // Shares the model's own list (and keeps the model alive while we point into it).
    const std::vector<Coords>* moves = model ? model->solution() : nullptr;
    mSolution =
        moves != nullptr ? std::shared_ptr<const std::vector<Coords>>(model, moves) : nullptr;
    if (mCurrentLevelID != previousLevelID) {
        setIsVisible(false);
    }
}

bool HintsModel::CheckAndRegisterMove(Coords move) {
    if (!mIsCorrect || !mSolution) {
        return false;
    }
    // Past the end there is nothing to compare with; the path was followed to its end.
    if (mCurrentMove >= static_cast<std::int32_t>(mSolution->size())) {
        return false;
    }
    mIsCorrect = (*mSolution)[static_cast<std::size_t>(mCurrentMove)] == move;
    if (!mIsCorrect) {
        return false;
    }
    ++mCurrentMove;
    return true;
}

void HintsModel::setIsVisible(bool value) {
    mIsVisible = value;
    OnVisible.Raise(value);
}

}  // namespace vorlix
