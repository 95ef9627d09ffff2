/*
 * Checks how board screens are swapped when a level is requested: the new screen appears in the
 * container, the old one returns to its factory, and a later request uses it again. The fixture
 * wires the container, its mediator, the animator with its fold, and a tutorial table around the
 * board setup it inherits. A test raises the flow's request event, runs frames until the
 * transition is over, and then looks at which screens and tutorials are active.
 */
#include <gtest/gtest.h>

#include "board/Background.h"
#include "flow/GameflowController.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Text.h"
#include "tests/board/BoardTestSupport.h"
#include "ui/Fold.h"
#include "ui/ScreenAnimator.h"
#include "ui/ScreenContainer.h"
#include "ui/ScreenContainerMediator.h"
#include "ui/TutorialViewFactory.h"

namespace vorlix::testing {
namespace {

// The container with the real board screen factory, pools and a tutorial table, as the
// gameplay scene wires them.
class BoardScreensTest : public BoardTest {
protected:
    // The batch stays open until the constructor returns, so all the objects below are created and
    // wired within it. The camera, the tutorial provider and the fold are set up before the
    // container that uses them.
    BoardScreensTest() {
        Engine::CreationBatch batch(mEngine);
        GameObject& root = mCanvas->gameObject();
        mEngine.CreateObject("Main Camera").AddComponent<Camera>();

        GameObject& tutorial = mEngine.CreateTemplate("Tutorial");
        tutorial.AddComponent<RectTransform>();
        auto& view = tutorial.AddComponent<TutorialView>();
        GameObject& label = tutorial.CreateChild("Text");
        label.AddComponent<RectTransform>();
        view.setText(&label.AddComponent<Text>("Swipe to paint every cell"));
        // Only level 1 has an entry, so a request for level 2 gives a screen without a tutorial.
        mEngine.CreateObject("Tutorials")
            .AddComponent<TutorialViewFactory>()
            .setTutorials({{1, Ref<TutorialView>(view)}});
        mScreenFactory->setTutorialProvider(&TutorialViewFactory::CreateTutorialRect);

        RectTransform& fold = Element("Fold", &root);
        auto& foldView = fold.gameObject().AddComponent<Fold>();
        foldView.setOldHalf(&ImageOn(Element("Old", &fold.gameObject())));
        foldView.setNewHalf(&ImageOn(Element("New", &fold.gameObject())));
        fold.gameObject().SetActive(false);

        mFlow = &mEngine.CreateObject("Flow").AddComponent<GameflowController>();
        // The controller is disabled and serves here only as the source of the request event,
        // which Request raises by hand.
        mFlow->setEnabled(false);

        GameObject& containerObject = mEngine.CreateObject("Screen Container", &root);
        mScreens = &containerObject.AddComponent<RectTransform>();
        mScreens->Stretch();
        containerObject.AddComponent<ScreenAnimator>().setFold(&foldView);
        mContainer = &containerObject.AddComponent<ScreenContainer>();
        mContainer->setContainerTransform(mScreens);
        containerObject.AddComponent<ScreenContainerMediator>();
    }

    // Publishes the model before raising the event, so that listeners find the same level in the
    // hub as in the event. The container's current screen is read straight after the event, while
    // the transition may still be running; the result is null if that screen is not a
    // GameplayScreen.
    GameplayScreen* Request(const std::vector<std::string>& picture, int levelID) {
        mModel = ModelFromPicture(picture, levelID);
        Gameplay::setModel(mModel);
        mFlow->OnGameplayRequest.Raise(*mModel);
        return dynamic_cast<GameplayScreen*>(mContainer->currentScreen());
    }

    GameflowController* mFlow = nullptr;
    RectTransform* mScreens = nullptr;
    ScreenContainer* mContainer = nullptr;
};

TEST_F(BoardScreensTest, RequestsSwapInBoardScreensWithTheirTutorialsAndGiveViewsBack) {
    GameplayScreen* first = Request({"0..", "...", "..."}, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rectTransform()->parentRect(), mScreens);
    EXPECT_EQ(first->size(), (Coords{3, 3}));
    auto* overlay = first->gameObject().GetComponentInChildren<TutorialView>(true);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->text()->color(), ColorConfigManager::Instance().GetColorConfig(1).uiColor);
    // One second is enough for the transition to end; the next request must not arrive in the
    // middle of it.
    mRunner.RunSeconds(1.0);
    ASSERT_FALSE(mContainer->isAnimating());

    // Held as a Ref so that the test can check further down that the object still exists after it
    // was swapped out.
    Ref<GameplayScreen> old(first);
    GameplayScreen* second = Request({"0..", "...", "..."}, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject().GetComponentInChildren<TutorialView>(true), nullptr);
    mRunner.RunSeconds(1.0);
    // The old screen went back to its factory, inactive, and its tutorial went with the level.
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->gameObject().activeInHierarchy());
    EXPECT_EQ(mEngine.FindObjectsOfType<TutorialView>().size(), 0u);

    // A restart with warm pools makes no new views and shows the waiting screen again.
    const int copies = CopyCounter::sCopies;
    // The same picture and level as the second request. The first screen is waiting in the factory
    // while the second is still shown, so the first is the one handed out, and the two change
    // places.
    GameplayScreen* third = Request({"0..", "...", "..."}, 2);
    EXPECT_EQ(third, old.get());
    mRunner.RunSeconds(1.0);
    // An unchanged copy count shows that the views came out of the pools and no template was
    // copied.
    EXPECT_EQ(CopyCounter::sCopies, copies);
    EXPECT_EQ(mContainer->currentScreen(), third);
    EXPECT_TRUE(third->gameObject().activeInHierarchy());
    // The reused screen must be fully opaque again, whatever its earlier removal did to its alpha.
    EXPECT_EQ(third->group()->alpha(), 1.0f);
    EXPECT_FALSE(second->gameObject().activeInHierarchy());
}

}  // namespace
}  // namespace vorlix::testing
