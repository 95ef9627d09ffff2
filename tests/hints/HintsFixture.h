#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "board/ColorConfigManager.h"
#include "hints/HintPool.h"
#include "core/Gameplay.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "flow/GameflowController.h"
#include "hints/HintState.h"
#include "hints/HintViewFactory.h"
#include "hints/HintsButtonController.h"
#include "hints/HintsMediator.h"
#include "hints/HintsModel.h"
#include "hints/HintsView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/Toggle.h"

namespace vorlix::testing {

inline ColorConfig HintColors(float shade) {
    ColorConfig colors;
    colors.uiColor = Color{shade, 0.8f, 0.4f, 1.0f};
    return colors;
}

// The hints of the gameplay scene without the board: colour sets, the model, the pool, the
// factory with a 100-unit arrow template, the strip (container with its group) with its
// mediator, the hints button at the canvas centre (pixel (270, 480)) and a flow controller
// that never starts (requests are raised by the test, as the controller raises them).
class HintsTest : public UiTest {
protected:
    // A 4 x 2 board with its one block bottom left; its seven-move solution snakes over it.
    static inline const std::vector<Coords> SNAKE{Coords::right, Coords::right, Coords::right,
                                                  Coords::up,    Coords::left,  Coords::left,
                                                  Coords::left};

    HintsTest() {
        Gameplay::setModel(nullptr);
        Engine::CreationBatch batch(mEngine);
        GameObject& root = mCanvas->gameObject();

        mEngine.CreateObject("Colors").AddComponent<ColorConfigManager>().setColorConfigs(
            {HintColors(0.1f), HintColors(0.5f)});
        mModel = &mEngine.CreateObject("Hints Model").AddComponent<HintsModel>();
        mPool = &mEngine.CreateObject("Hint Pool").AddComponent<HintPool>();

        GameObject& arrow = mEngine.CreateTemplate("Arrow");
        arrow.AddComponent<RectTransform>().setSizeDelta({100.0f, 100.0f});
        arrow.AddComponent<Image>(Sprite::Arrow).setRaycastTarget(false);
        arrow.AddComponent<HintView>();
        mArrowTemplate = &arrow.AddComponent<HintReusable>();
        mFactory = &mEngine.CreateObject("Hint Factory").AddComponent<HintViewFactory>();
        mFactory->setHintViewTemplate(mArrowTemplate);

        // Created and subscribed to, never started: no level of its own is requested.
        mFlow = &mEngine.CreateObject("Flow").AddComponent<GameflowController>();
        mFlow->setEnabled(false);

        RectTransform& strip = Element("Hints", &root, {0.0f, 600.0f}, {0.0f, 0.0f});
        RectTransform& container = Element("Container", &strip.gameObject(), {}, {0.0f, 0.0f});
        mStripRect = &strip;
        mContainer = &container;
        mGroup = &container.gameObject().AddComponent<CanvasGroup>();
        mStrip = &strip.gameObject().AddComponent<HintsView>();
        mStrip->setContainer(mContainer);
        mStrip->setContainerCanvasGroup(mGroup);
        mMediator = &strip.gameObject().AddComponent<HintsMediator>();

        RectTransform& button = Element("Hints Button", &root, {}, {200.0f, 200.0f});
        mButtonImage = &ImageOn(button);
        mButton = &button.gameObject().AddComponent<Button>();
        mToggle = &button.gameObject().AddComponent<Toggle>();
        mToggle->setToggleOnClick(false);
        mToggle->setOnImage(Sprite::Hints);
        mToggle->setOffImage(Sprite::Cell);
        mController = &button.gameObject().AddComponent<HintsButtonController>();
        // What the scene binds.
        mButton->OnClick.Add(mController, &HintsButtonController::ToggleHints);
    }
    ~HintsTest() override { Gameplay::setModel(nullptr); }

    static std::shared_ptr<GameplayModel> Snake(int levelID) {
        auto map = std::make_unique<Map>(Coords{4, 2});
        map->AddMovable(0, {0, 0});
        return std::make_shared<GameplayModel>(levelID, std::move(map), SNAKE);
    }

    // What the flow controller does on a request: install the level, then raise.
    void Request(const std::shared_ptr<GameplayModel>& model) {
        Gameplay::setModel(model);
        mFlow->OnGameplayRequest.Raise(*model);
    }
    // A request and the wait until its strip has been set up.
    void Play(const std::shared_ptr<GameplayModel>& model) {
        Request(model);
        WaitForSetUp();
    }
    void WaitForSetUp() { mRunner.RunSeconds(HintsMediator::SET_UP_DELAY + 1.0 / 60.0); }
    // Long enough for every slide, fade and state change to end.
    void Settle() { mRunner.RunSeconds(0.25); }

    void Swipe(Coords direction) { Gameplay::model()->Move(direction); }

    void Tap() {
        mEvents->input().Press({270.0f, 480.0f});
        mEvents->input().Release({270.0f, 480.0f});
        Frames(1);
    }

    std::vector<HintState> States() const {
        std::vector<HintState> states;
        for (const Ref<HintReusable>& hint : mStrip->hints()) {
            states.push_back(hint->hintView()->currentState());
        }
        return states;
    }
    HintReusable& Arrow(std::size_t index) const { return *mStrip->hints().at(index).get(); }
    Image& ArrowImage(std::size_t index) const { return *Arrow(index).image(); }
    RectTransform& ArrowRect(std::size_t index) const { return *Arrow(index).rectTransform(); }

    HintsModel* mModel = nullptr;
    HintPool* mPool = nullptr;
    HintReusable* mArrowTemplate = nullptr;
    HintViewFactory* mFactory = nullptr;
    GameflowController* mFlow = nullptr;
    RectTransform* mStripRect = nullptr;
    RectTransform* mContainer = nullptr;
    CanvasGroup* mGroup = nullptr;
    HintsView* mStrip = nullptr;
    HintsMediator* mMediator = nullptr;
    Image* mButtonImage = nullptr;
    Button* mButton = nullptr;
    Toggle* mToggle = nullptr;
    HintsButtonController* mController = nullptr;
};

}  // namespace vorlix::testing
