#pragma once

#include <cstdint>

#include "screen/ColorConfig.h"
#include "core/Coords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/ui/Image.h"

namespace vorlix {

// Grows a cell's tile toward its target fill, from the edge the painting block came from.
class EmptyFieldAnimator : public Component {
public:
    static constexpr float ANIMATION_SPEED = 20.0f;

    EmptyFieldAnimator() = default;
    EmptyFieldAnimator(const EmptyFieldAnimator& other)
        : Component(other), mTileImage(other.mTileImage) {}

    Image* tileImage() const { return mTileImage.get(); }
    void setTileImage(Image* image) { mTileImage = image; }

    void Fill(Coords direction, const ColorConfig& colorConfig, std::int32_t movableID);
    // Previews a paint: `fill` is the drag amount, and a preview draws at most half the tile.
    void MockFill(Coords direction, const ColorConfig& colorConfig, std::int32_t movableID,
                  float fill);
    virtual void ResetFill();
    void Reset();

    float targetFill() const { return mTargetFill; }
    std::int32_t movableID() const { return mMovableID; }
    bool fillTaskRunning() const { return mFillTaskRunning; }

protected:
    void OnDeactivated() override;

private:
    void SetColor(const ColorConfig& colorConfig, std::int32_t movableID);
    void SetDirection(Coords direction);
    void SetFill(float fill);
    void StartApproach();
    Task RefreshFill();

    Ref<Image> mTileImage;
    float mTargetFill = 0.0f;
    std::int32_t mMovableID = -1;
    bool mFillTaskRunning = false;
};

}  // namespace vorlix
