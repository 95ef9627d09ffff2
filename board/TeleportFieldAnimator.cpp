/*
 * Works out the ring's scale and alpha from game time alone on each frame, so no pulse state is
 * stored.
 */
#include "board/TeleportFieldAnimator.h"

#include <cmath>

#include "board/Exp.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void TeleportFieldAnimator::OnCreated() {
    if (RectTransform* ring = mRing.get()) {
        mRingImage = ring->gameObject().GetComponent<Image>();
    }
}

void TeleportFieldAnimator::OnFrame() {
    UpdateRing(time().gameTime());
}

void TeleportFieldAnimator::UpdateRing(double now) {
    const double cycles = now * ANIMATION_SPEED;
    // Only the fraction of the cycle counts: at 2 s, 1.6 cycles give phase 0.6 and scale 1.2 * 0.4
    // = 0.48.
    const auto phase = static_cast<float>(cycles - std::floor(cycles));
    if (RectTransform* ring = mRing.get()) {
        ring->setLocalScale(RING_MAX_SCALE * (1.0f - phase));
    }
    if (Image* image = mRingImage.get()) {
        image->setColorAlpha(Exp::easeOut(phase));
    }
}

}  // namespace vorlix
