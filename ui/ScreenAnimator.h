#pragma once

#include <vector>

#include "board/Background.h"
#include "platform/engine/Component.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transient.h"
#include "platform/base/Vector2.h"
#include "platform/ui/Camera.h"
#include "platform/ui/CanvasGroup.h"
#include "ui/Fold.h"
#include "ui/Particles.h"
#include "screen/ScreenView.h"

namespace vorlix {

class CanvasDrawSystem;
struct ColorConfig;

// The fold transition between two screens: the fold grows over the board in the incoming
// level's colours, the old screen is destroyed and the scene recoloured beneath it, then the
// fold fades away and shows the new screen.
class ScreenAnimator : public Component {
public:
    // The fold's local scale when fully grown (the same on every axis).
    static constexpr float FOLD_SCALE = 6.6f;
    // The alpha of the backdrop's dust, in the level's UI colour.
    static constexpr float DUST_ALPHA = 0.35f;

    ScreenAnimator() = default;
    ScreenAnimator(const ScreenAnimator& other);

    // UI layers that stay hidden until the first swap; shown after every swap.
    const std::vector<Ref<CanvasGroup>>& canvases() const { return mCanvases; }
    void setCanvases(std::vector<Ref<CanvasGroup>> canvases) { mCanvases = std::move(canvases); }
    Particles* particles() const { return mParticles.get(); }
    void setParticles(Particles* particles) { mParticles = particles; }
    Background* background() const { return mBackground.get(); }
    void setBackground(Background* background) { mBackground = background; }
    Fold* fold() const { return mFold.get(); }
    void setFold(Fold* fold) { mFold = fold; }

    // Seconds of the growing and of the fading phase.
    float foldAnimationTime() const { return mFoldAnimationTime; }
    void setFoldAnimationTime(float seconds);
    float alphaAnimationTime() const { return mAlphaAnimationTime; }
    void setAlphaAnimationTime(float seconds);

    // The scene's main camera, found when the animator is created (or on first use).
    Camera* mainCamera();

    // Starts the transition from `prevScreen` (none on the first swap) to `screen`.
    void Animate(ScreenView& screen, ScreenView* prevScreen);
    void SetCanvasesAlpha(float alpha);
    // Both halves take the incoming screen's colours; the outgoing screen is not used.
    void SetFoldColors(ScreenView& screen, ScreenView* prevScreen);
    // Under the grown fold: the old screen goes, the scene takes the new level's colours.
    void SwapScreens(ScreenView& screen, ScreenView* prevScreen);
    // The board's background in the level's colours, at the size of the level in play.
    void SetBoard(const ColorConfig& colors);
    void PrepareBoard(const ScreenView& screen, CanvasDrawSystem& draw);

    // A transition is running. False again once it is over, or when it was cut off because
    // the animator's object became inactive.
    bool animating() const { return mTask.running(); }

    Transient<Event<>> OnAnimationComplete;

protected:
    void OnCreated() override;
    // A transition cut off by deactivation is finished at once: the swap (if it had not
    // happened), the layers shown, the fold hidden, OnAnimationComplete raised.
    void OnDeactivated() override;

private:
    Task AnimateCor(Ref<ScreenView> screen, Ref<ScreenView> prevScreen);
    void FinishNow();
    void SetFoldScale(float scale);
    void ShowFold(bool shown);

    std::vector<Ref<CanvasGroup>> mCanvases;
    Ref<Particles> mParticles;
    Ref<Background> mBackground;
    Ref<Fold> mFold;
    float mFoldAnimationTime = 0.6f;
    float mAlphaAnimationTime = 0.3f;
    Ref<Camera> mMainCamera;
    TaskHandle mTask;
    // The outgoing screen until the swap destroys it; kept so that a transition cut off
    // before its swap does not leave it on show for ever.
    Ref<ScreenView> mOutgoing;
    Ref<ScreenView> mIncoming;
    bool mInTransition = false;
    bool mSwapped = false;
};

}  // namespace vorlix
