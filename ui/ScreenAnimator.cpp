#include "ui/ScreenAnimator.h"

#include <memory>
#include <string>

#include "board/Background.h"
#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/ui/Camera.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "ui/Fold.h"
#include "ui/Particles.h"
#include "screen/ScreenView.h"
#include "ui/Sine.h"

namespace vorlix {

namespace {

// Shorter phases than a frame still run one frame each; zero or less would divide by zero.
constexpr float MIN_PHASE_TIME = 0.001f;
constexpr int BOARD_PREPARED_ON_FRAME = 2;

float ValidPhaseTime(float seconds, const char* name) {
    if (!(seconds >= MIN_PHASE_TIME)) {
        Log::Warning(std::string("ScreenAnimator: ") + name + " " + std::to_string(seconds) +
                     " is not a duration; using " + std::to_string(MIN_PHASE_TIME));
        return MIN_PHASE_TIME;
    }
    return seconds;
}

// How far a phase of `duration` seconds is after `elapsed` seconds. A frame that lands on the
// end within rounding counts as the end: summed frame times and a float duration would
// otherwise cost a whole extra frame.
float PhaseProgress(double elapsed, float duration) {
    constexpr double ROUNDING = 1e-6;
    return elapsed + ROUNDING >= duration ? 1.0f : static_cast<float>(elapsed / duration);
}

}  // namespace

ScreenAnimator::ScreenAnimator(const ScreenAnimator& other)
    : Component(other),
      mCanvases(other.mCanvases),
      mParticles(other.mParticles),
      mBackground(other.mBackground),
      mFold(other.mFold),
      mFoldAnimationTime(other.mFoldAnimationTime),
      mAlphaAnimationTime(other.mAlphaAnimationTime) {}

void ScreenAnimator::OnCreated() {
    mMainCamera = Camera::Main(engine());
    SetCanvasesAlpha(0.0f);
}

void ScreenAnimator::setFoldAnimationTime(float seconds) {
    mFoldAnimationTime = ValidPhaseTime(seconds, "foldAnimationTime");
}

void ScreenAnimator::setAlphaAnimationTime(float seconds) {
    mAlphaAnimationTime = ValidPhaseTime(seconds, "alphaAnimationTime");
}

Camera* ScreenAnimator::mainCamera() {
    if (!mMainCamera) {
        mMainCamera = Camera::Main(engine());
    }
    return mMainCamera.get();
}

void ScreenAnimator::Animate(ScreenView& screen, ScreenView* prevScreen) {
    if (ScreenView* leftover = mOutgoing.get();
        leftover != nullptr && leftover != prevScreen && leftover != &screen) {
        leftover->DestroyScreen();
    }
    mOutgoing = prevScreen;
    mIncoming = &screen;
    mInTransition = true;
    mSwapped = false;
    mTask = StartTask(AnimateCor(Ref<ScreenView>(screen), Ref<ScreenView>(prevScreen)));
    if (mInTransition && !mTask.running()) {
        // An inactive animator cannot run the task; swap at once so that the container does
        // not stay busy for ever.
        Log::Warning("ScreenAnimator: inactive, screens swapped without the transition");
        FinishNow();
    }
}

void ScreenAnimator::OnDeactivated() {
    if (mInTransition && !gameObject().beingDestroyed()) {
        mTask.Stop();
        FinishNow();
    }
}

void ScreenAnimator::FinishNow() {
    mInTransition = false;
    if (!mSwapped) {
        if (ScreenView* incoming = mIncoming.get()) {
            SwapScreens(*incoming, mOutgoing.get());
        }
        mSwapped = true;
    }
    SetCanvasesAlpha(1.0f);
    ShowFold(false);
    OnAnimationComplete.Raise();
}

void ScreenAnimator::SetCanvasesAlpha(float alpha) {
    for (const Ref<CanvasGroup>& group : mCanvases) {
        if (CanvasGroup* canvas = group.get()) {
            canvas->setAlpha(alpha);
        }
    }
}

void ScreenAnimator::SetFoldColors(ScreenView& screen, ScreenView* /*prevScreen*/) {
    Fold* fold = mFold.get();
    if (fold == nullptr) {
        return;
    }
    if (Image* half = fold->oldHalf()) {
        half->setColor(screen.colorConfig().screenAnimationColor);
    }
    if (Image* half = fold->newHalf()) {
        half->setColor(screen.colorConfig().backgroundColor);
    }
}

void ScreenAnimator::SwapScreens(ScreenView& screen, ScreenView* prevScreen) {
    if (prevScreen != nullptr) {
        prevScreen->DestroyScreen();
    }
    mOutgoing = nullptr;
    const ColorConfig& colors = screen.colorConfig();
    if (Camera* camera = mainCamera()) {
        camera->setClearColor(colors.backgroundColor);
    }
    if (Particles* particles = mParticles.get()) {
        if (const auto& material = particles->sharedMaterial()) {
            // Light dust: the UI's colour, faint, so it reads as specks of light on the
            // board and on the page alike.
            material->setColor(colors.uiColor * Color{1.0f, 1.0f, 1.0f, DUST_ALPHA});
        }
    }
    SetBoard(colors);
    if (CanvasGroup* group = screen.group()) {
        group->setAlpha(1.0f);
    }
}

void ScreenAnimator::SetBoard(const ColorConfig& colors) {
    if (Background* background = mBackground.get()) {
        background->SetColor(colors.boardBackgroundColor);
        // The hub's level, not one the screen carries: in the normal flow they are the same.
        if (const auto& model = Gameplay::model()) {
            background->SetSize(model->map().size());
        }
    }
}

void ScreenAnimator::PrepareBoard(const ScreenView& screen, CanvasDrawSystem& draw) {
    Background* background = mBackground.get();
    if (background == nullptr) {
        return;
    }
    // The board's background in a new colour and size is a large sprite, too costly for the
    // frame of the swap: drawn ahead as it will be, then put back as it is.
    const Background::Look shown = background->look();
    SetBoard(screen.colorConfig());
    draw.Prepare(engine(), background->gameObject());
    background->setLook(shown);
}

void ScreenAnimator::SetFoldScale(float scale) {
    if (Fold* fold = mFold.get()) {
        if (RectTransform* rect = fold->cachedTransform()) {
            rect->setLocalScale(scale);
        }
    }
}

void ScreenAnimator::ShowFold(bool shown) {
    if (Fold* fold = mFold.get()) {
        fold->gameObject().SetActive(shown);
    }
}

Task ScreenAnimator::AnimateCor(Ref<ScreenView> screen, Ref<ScreenView> prevScreen) {
    if (ScreenView* incoming = screen.get()) {
        if (RectTransform* rect = incoming->rectTransform()) {
            rect->SetAsFirstSibling();  // drawn beneath the old screen
        }
        if (CanvasGroup* group = incoming->group()) {
            group->setAlpha(0.0f);
        }
        ShowFold(true);
        SetFoldColors(*incoming, prevScreen.get());
        // The new screen's sprites and texts are made now, while the fold is small and its
        // frames cheap, rather than on the frame it is revealed.
        if (auto* draw = engine().GetSystem<CanvasDrawSystem>()) {
            draw->Prepare(engine(), incoming->gameObject());
        }
    }

    // Each step applies the value for the current t before measuring time, so the first frame
    // shows t = 0 and nothing snaps to the end value.
    float t = 0.0f;
    double start = time().gameTime();
    int frames = 0;
    while (t < 1.0f) {
        SetFoldScale(FOLD_SCALE * Sine::easeIn(t));
        t = PhaseProgress(time().gameTime() - start, mFoldAnimationTime);
        co_await NextFrame{};
        // On the fold's second frame: its first may also be the one that built the screen.
        if (++frames == BOARD_PREPARED_ON_FRAME) {
            ScreenView* incoming = screen.get();
            auto* draw = engine().GetSystem<CanvasDrawSystem>();
            if (incoming != nullptr && draw != nullptr) {
                PrepareBoard(*incoming, *draw);
            }
        }
    }

    mSwapped = true;
    if (ScreenView* incoming = screen.get()) {
        SwapScreens(*incoming, prevScreen.get());
        if (auto* draw = engine().GetSystem<CanvasDrawSystem>()) {
            draw->ExpectSteadyFrame();
        }
    } else {
        Log::Warning("ScreenAnimator: the incoming screen was destroyed during the transition");
        if (ScreenView* outgoing = prevScreen.get()) {
            outgoing->DestroyScreen();
        }
    }
    SetCanvasesAlpha(1.0f);

    t = 0.0f;
    start = time().gameTime();
    while (t < 1.0f) {
        if (Fold* fold = mFold.get()) {
            fold->SetAlpha(1.0f - t);
        }
        t = PhaseProgress(time().gameTime() - start, mAlphaAnimationTime);
        co_await NextFrame{};
    }

    mInTransition = false;
    ShowFold(false);
    OnAnimationComplete.Raise();
}

}  // namespace vorlix
