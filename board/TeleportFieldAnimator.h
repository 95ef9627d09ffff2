#pragma once

#include "board/EmptyFieldAnimator.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// Paints like an empty cell and pulses the teleport ring: it shrinks from RING_MAX_SCALE times
// its size while fading in, in step with every other ring on the board.
class TeleportFieldAnimator : public EmptyFieldAnimator {
public:
    // Ring cycles per second.
    static constexpr float ANIMATION_SPEED = 0.8f;
    // The ring (0.8 of a tile) at the top of its pulse: just inside its own cell, so that it
    // never spills over a neighbour or the board's rounded corner.
    static constexpr float RING_MAX_SCALE = 1.2f;

    TeleportFieldAnimator() = default;
    TeleportFieldAnimator(const TeleportFieldAnimator& other)
        : EmptyFieldAnimator(other), mRing(other.mRing) {}

    void setRing(RectTransform* ring) { mRing = ring; }
    // Sets the ring for game time `now` (also what every frame does).
    void UpdateRing(double now);

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    Ref<RectTransform> mRing;
    Ref<Image> mRingImage;
};

}  // namespace vorlix
