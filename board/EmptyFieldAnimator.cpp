/*
 * Moves a tile image's fill toward a target over several frames. Painting and previewing both set
 * shade, edge and target, then start one task. The task reads the target afresh each frame, so a
 * call made while it runs only redirects it. `mFillTaskRunning` keeps a second task from starting.
 */
#include "board/EmptyFieldAnimator.h"

#include <algorithm>
#include <cmath>

#include "board/ColorUtils.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/ui/Image.h"

namespace vorlix {

void EmptyFieldAnimator::Fill(Coords direction, const ColorConfig& colorConfig,
                              std::int32_t movableID) {
    SetColor(colorConfig, movableID);
    SetDirection(direction);
    mTargetFill = 1.0f;
    StartApproach();
}

void EmptyFieldAnimator::MockFill(Coords direction, const ColorConfig& colorConfig,
                                  std::int32_t movableID, float fill) {
    SetColor(colorConfig, movableID);
    SetDirection(direction);
    // A drag amount of 0.8 gives a target of 0.4.
    mTargetFill = fill * 0.5f;
    StartApproach();
}

void EmptyFieldAnimator::ResetFill() {
    mTargetFill = 0.0f;
    SetFill(0.0f);
    StopAllTasks();
    // A stopped task does not reach its own last line, so the flag is cleared here; left true, it
    // would keep StartApproach from ever starting another.
    mFillTaskRunning = false;
}

void EmptyFieldAnimator::Reset() {
    mTargetFill = 0.0f;
    // Forgetting the id makes the next paint choose a fresh shade, even for the same block.
    mMovableID = -1;
    if (Image* tile = mTileImage.get()) {
        tile->setFillAmount(0.0f);
    }
}

void EmptyFieldAnimator::OnDeactivated() {
    ResetFill();
}

void EmptyFieldAnimator::SetColor(const ColorConfig& colorConfig, std::int32_t movableID) {
    // Previews repeat during a drag; keeping the shade for the same id avoids a new random one,
    // and so a flicker, on each call.
    if (movableID == mMovableID) {
        return;
    }
    mMovableID = movableID;
    const Color& base = movableID == 0 ? colorConfig.tile1Color : colorConfig.tile2Color;
    const Color shade = ColorUtils::RandomizeColor(base, 0.02f);
    if (Image* tile = mTileImage.get()) {
        tile->setColor(shade);
    }
}

void EmptyFieldAnimator::SetDirection(Coords direction) {
    Image* tile = mTileImage.get();
    if (tile == nullptr) {
        return;
    }
    // The fill starts at the edge opposite the movement: a block moving up fills from the bottom.
    // Other directions leave the settings as they are.
    if (direction == Coords::up) {
        tile->setFillMethod(FillMethod::Vertical);
        tile->setFillOrigin(FillOrigin::Bottom);
    } else if (direction == Coords::down) {
        tile->setFillMethod(FillMethod::Vertical);
        tile->setFillOrigin(FillOrigin::Top);
    } else if (direction == Coords::left) {
        tile->setFillMethod(FillMethod::Horizontal);
        tile->setFillOrigin(FillOrigin::Right);
    } else if (direction == Coords::right) {
        tile->setFillMethod(FillMethod::Horizontal);
        tile->setFillOrigin(FillOrigin::Left);
    }
}

void EmptyFieldAnimator::SetFill(float fill) {
    if (Image* tile = mTileImage.get()) {
        tile->setFillAmount(fill);
        tile->setColorAlpha(fill);
    }
}

void EmptyFieldAnimator::StartApproach() {
    if (mFillTaskRunning) {
        return;
    }
    if (!mTileImage) {
        Log::Error("EmptyFieldAnimator: no tile image on " + gameObject().name());
        return;
    }
    if (!gameObject().activeInHierarchy()) {
        // No task can run on an inactive view: show the target at once.
        SetFill(mTargetFill);
        return;
    }
    StartTask(RefreshFill());
}

Task EmptyFieldAnimator::RefreshFill() {
    mFillTaskRunning = true;
    while (true) {
        Image* tile = mTileImage.get();
        if (tile == nullptr) {
            break;
        }
        const float current = tile->fillAmount();
        if (std::abs(current - mTargetFill) <= 0.01f) {
            break;
        }
        // An elapsed time of 0.02 s covers 0.4 of the remaining distance, so 0 goes to 0.4 and
        // then 0.64 on the way to 1. The cap, reached at 0.05 s, prevents overshooting after a
        // slow frame.
        const float step = std::min(1.0f, time().elapsed() * ANIMATION_SPEED);
        SetFill(current + (mTargetFill - current) * step);
        co_await NextFrame{};
    }
    // Closes the last 0.01, which the loop leaves open.
    SetFill(mTargetFill);
    mFillTaskRunning = false;
}

}  // namespace vorlix
