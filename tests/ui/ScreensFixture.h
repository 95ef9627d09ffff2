/*
 * Builds the scene shared by the screen tests and counts what happens in it. A test calls Request,
 * which installs a model and raises the flow controller's event; the mediator then calls the
 * builder given here, which makes a screen with a palette derived from the level id. Handlers on
 * the container count the screens shown and the transitions completed, and a probe on each screen
 * records its tidying. RunUntil and Now let a test stop at chosen moments of game time.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/Background.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Camera.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleEmitter.h"
#include "tests/core/BoardPicture.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/Fold.h"
#include "ui/Particles.h"
#include "ui/ScreenAnimator.h"
#include "ui/ScreenContainer.h"
#include "ui/ScreenContainerMediator.h"
#include "screen/ScreenView.h"

namespace vorlix::testing {

// Counts the tidy-ups a screen gets before it is destroyed, and when they came.
// The record outlives the screen.
struct PreDestroyRecord {
    int calls = 0;
    // Game time of the latest call, or -1 while there has been none.
    double at = -1.0;
};

class PreDestroyProbe : public Component, public PreDestroyHandler {
public:
    void OnPreDestroy() override {
        ++record->calls;
        record->at = time().gameTime();
    }
    // Shared with the fixture's mRecords, so the counts can still be read after the probe is
    // destroyed with its screen.
    std::shared_ptr<PreDestroyRecord> record = std::make_shared<PreDestroyRecord>();
};

// Only red follows the shade, which tells one level's palette from another's. Green and blue
// differ between the six entries, so a colour put in the wrong place is noticed even within one
// palette.
inline ColorConfig Colors(float shade) {
    ColorConfig colors;
    colors.backgroundColor = Color{shade, 0.1f, 0.2f, 1.0f};
    colors.boardBackgroundColor = Color{shade, 0.3f, 0.4f, 1.0f};
    colors.tile1Color = Color{shade, 0.5f, 0.6f, 1.0f};
    colors.tile2Color = Color{shade, 0.7f, 0.8f, 1.0f};
    colors.uiColor = Color{shade, 0.9f, 0.1f, 1.0f};
    colors.screenAnimationColor = Color{shade, 0.2f, 0.9f, 1.0f};
    return colors;
}

// An empty board apart from a '0' at the start of the last row: BoardModel(3, 2, 1) is "..." above
// "0..". Width and height must be at least 1, because back() and front() need an existing row and
// cell.
inline std::shared_ptr<GameplayModel> BoardModel(int width, int height, int levelID) {
    std::vector<std::string> rows(static_cast<std::size_t>(height),
                                  std::string(static_cast<std::size_t>(width), '.'));
    rows.back().front() = '0';
    return ModelFromPicture(rows, levelID);
}

// The screens of the gameplay scene without the board: a camera, a hidden HUD layer, the
// backdrop, the particles, the fold, a flow controller that never starts (requests are raised
// by the test) and the container with its animator and mediator. Screens are plain ScreenViews
// made by a builder that counts its calls.
class ScreensTest : public UiTest {
protected:
    ScreensTest() {
        Gameplay::setModel(nullptr);
        // Stays open to the end of the constructor, so the components get their references, and
        // the flow controller is disabled, within the batch.
        Engine::CreationBatch batch(mEngine);
        GameObject& root = mCanvas->gameObject();

        mCamera = &mEngine.CreateObject("Main Camera").AddComponent<Camera>();
        RectTransform& hud = Element("Hud", &root);
        mHud = &hud.gameObject().AddComponent<CanvasGroup>();

        RectTransform& backdrop = Element("Backdrop", &root);
        mBackdropImage = &ImageOn(backdrop);
        mBackground = &backdrop.gameObject().AddComponent<Background>();

        RectTransform& particles = Element("Particles", &root);
        mEmitter = &particles.gameObject().AddComponent<ParticleEmitter>();
        mParticles = &particles.gameObject().AddComponent<Particles>();

        RectTransform& screens = Element("Screens", &root);
        screens.Stretch();
        mScreensRect = &screens;

        RectTransform& fold = Element("Fold", &root);
        mFold = &fold.gameObject().AddComponent<Fold>();
        mFold->setOldHalf(&ImageOn(Element("Old", &fold.gameObject())));
        mFold->setNewHalf(&ImageOn(Element("New", &fold.gameObject())));
        // The fold begins inactive; the tests expect a transition to switch it on and to switch it
        // off again at its end.
        fold.gameObject().SetActive(false);

        // Created and subscribed to, never started: no level of its own is requested.
        mFlow = &mEngine.CreateObject("Flow").AddComponent<GameflowController>();
        mFlow->setEnabled(false);

        GameObject& containerObject = mEngine.CreateObject("Screen Container", &root);
        containerObject.AddComponent<RectTransform>().Stretch();
        mAnimator = &containerObject.AddComponent<ScreenAnimator>();
        mAnimator->setCanvases({Ref<CanvasGroup>(mHud)});
        mAnimator->setParticles(mParticles);
        mAnimator->setBackground(mBackground);
        mAnimator->setFold(mFold);
        mContainer = &containerObject.AddComponent<ScreenContainer>();
        mContainer->setContainerTransform(mScreensRect);
        mMediator = &containerObject.AddComponent<ScreenContainerMediator>();
        // Replaces the real building of a board. A level id of 3 gives the shade 0.3, so a test
        // can work out the expected colours from the id it asked for.
        mMediator->setScreenBuilder([this](GameplayModel& model) -> ScreenView* {
            ++mBuilt;
            return &MakeScreen(Colors(0.1f * static_cast<float>(model.levelID())));
        });
        mContainer->OnShowScreen.Add([this](ScreenView&) { ++mShown; });
        mContainer->OnShowAnimationComplete.Add([this] {
            ++mCompleted;
            mCompletedAt = mEngine.time().gameTime();
        });
    }
    ~ScreensTest() override { Gameplay::setModel(nullptr); }

    // Also called directly by a test that needs a screen the mediator did not ask for; such a
    // screen is not counted in mBuilt. The three lists grow together, so one index finds a screen,
    // its probe and its record.
    ScreenView& MakeScreen(const ColorConfig& colors) {
        RectTransform& rect = Element("Screen " + std::to_string(mScreens.size()));
        rect.gameObject().AddComponent<CanvasGroup>();
        auto& probe = rect.gameObject().AddComponent<PreDestroyProbe>();
        auto& screen = rect.gameObject().AddComponent<ScreenView>();
        screen.setColorConfig(colors);
        mScreens.push_back(&screen);
        mProbes.push_back(&probe);
        mRecords.push_back(probe.record);
        return screen;
    }

    // What the flow controller does on a request: install the level, then raise.
    void Request(const std::shared_ptr<GameplayModel>& model) {
        Gameplay::setModel(model);
        mFlow->OnGameplayRequest.Raise(*model);
    }

    // Runs frames until `seconds` of game time have passed since `from`.
    void RunUntil(double from, double seconds) {
        // The margin keeps rounding from adding a frame. If the moment has already passed, no
        // frame runs at all, so several calls with the same `from` can follow one another.
        while (mEngine.time().gameTime() - from < seconds - 1e-9) {
            mRunner.RunFrame();
        }
    }

    double Now() const { return mEngine.time().gameTime(); }

    Camera* mCamera = nullptr;
    CanvasGroup* mHud = nullptr;
    Image* mBackdropImage = nullptr;
    Background* mBackground = nullptr;
    ParticleEmitter* mEmitter = nullptr;
    Particles* mParticles = nullptr;
    RectTransform* mScreensRect = nullptr;
    Fold* mFold = nullptr;
    GameflowController* mFlow = nullptr;
    ScreenAnimator* mAnimator = nullptr;
    ScreenContainer* mContainer = nullptr;
    ScreenContainerMediator* mMediator = nullptr;

    // These references turn empty when their objects are destroyed, which is how the tests see
    // that a screen is gone.
    std::vector<Ref<ScreenView>> mScreens;
    std::vector<Ref<PreDestroyProbe>> mProbes;
    std::vector<std::shared_ptr<PreDestroyRecord>> mRecords;
    // Calls of the builder. A request that is dropped early leaves it unchanged.
    int mBuilt = 0;
    int mShown = 0;
    int mCompleted = 0;
    // Game time of the latest completed transition, or -1 before the first.
    double mCompletedAt = -1.0;
};

}  // namespace vorlix::testing
