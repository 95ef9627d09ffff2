#pragma once

#include "platform/engine/Component.h"

namespace vorlix {

// Switches for a whole UI subtree: its alpha multiplies the alpha of everything drawn below
// it, a non-interactable group makes the buttons below it non-interactable (and shows them
// disabled), and a group that does not block raycasts makes nothing below it hit-testable.
// Groups nest: alphas multiply, and any switch off on the way down is off. A disabled group
// has no effect.
class CanvasGroup final : public Component {
public:
    CanvasGroup() = default;

    float alpha() const { return mAlpha; }
    // Clamped to [0, 1].
    void setAlpha(float alpha);
    bool interactable() const { return mInteractable; }
    void setInteractable(bool interactable) { mInteractable = interactable; }
    bool blocksRaycasts() const { return mBlocksRaycasts; }
    void setBlocksRaycasts(bool blocks) { mBlocksRaycasts = blocks; }

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    float mAlpha = 1.0f;
    bool mInteractable = true;
    bool mBlocksRaycasts = true;
};

}  // namespace vorlix
