/*
 * Checks the tutorial overlays that the factory copies from templates listed by level. The fixture
 * fills a small table, and each test asks for an overlay by level id and looks at the copy's text,
 * colour and visibility. The later tests also install a model and make a winning move, which fades
 * the text of an active overlay.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Gameplay.h"
#include "platform/base/Log.h"
#include "platform/ui/Text.h"
#include "tests/core/BoardPicture.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/TutorialViewFactory.h"

namespace vorlix::testing {
namespace {

class TutorialTest : public UiTest {
protected:
    TutorialTest() {
        Gameplay::setModel(nullptr);
        mFactory = &mEngine.CreateObject("Tutorials").AddComponent<TutorialViewFactory>();
        // Level 2 has two rows on purpose, to show which one is used, and the gaps at 3 to 6 stand
        // for levels without a tutorial.
        mFactory->setTutorials({{1, Template("Swipe")},
                                {2, Template("Walls")},
                                {2, Template("Second row for 2")},
                                {7, Template("Teleports")}});
    }
    // Clears the static model, so that overlays made in the next test do not meet this test's
    // level.
    ~TutorialTest() override { Gameplay::setModel(nullptr); }

    // An overlay template: a root rectangle with the view and a text child.
    Ref<TutorialView> Template(const char* words) {
        GameObject& root = mEngine.CreateTemplate(std::string("Tutorial ") + words);
        root.AddComponent<RectTransform>();
        auto& view = root.AddComponent<TutorialView>();
        GameObject& label = root.CreateChild("Text");
        label.AddComponent<RectTransform>();
        view.setText(&label.AddComponent<Text>(words));
        return Ref<TutorialView>(view);
    }

    // Only uiColor is set, as it is the one colour these tests compare.
    static ColorConfig Level(float shade) {
        ColorConfig colors;
        colors.uiColor = Color{shade, 0.5f, 0.25f, 1.0f};
        return colors;
    }

    TutorialViewFactory* mFactory = nullptr;
};

TEST_F(TutorialTest, LevelsWithARowGetOneOverlayInTheirUiColourOthersNone) {
    struct Case {
        int levelID;
        const char* text;  // none: no overlay
    };
    for (const Case& c : {Case{1, "Swipe"}, Case{2, "Walls"}, Case{3, nullptr},
                          Case{7, "Teleports"}, Case{0, nullptr}, Case{-4, nullptr}}) {
        SCOPED_TRACE(c.levelID);
        // Counting before and after gives the change made by one call, so templates and the
        // overlays of earlier cases do not matter.
        const auto before = mEngine.FindObjectsOfType<TutorialView>().size();
        TutorialView* tutorial = mFactory->CreateTutorial(c.levelID, Level(0.75f));
        const auto after = mEngine.FindObjectsOfType<TutorialView>().size();
        if (c.text == nullptr) {
            EXPECT_EQ(tutorial, nullptr);
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_NE(tutorial, nullptr);
        EXPECT_EQ(after, before + 1);
        EXPECT_FALSE(tutorial->gameObject().isTemplate());
        ASSERT_NE(tutorial->text(), nullptr);
        EXPECT_EQ(tutorial->text()->text(), c.text);  // the first row wins
        EXPECT_EQ(tutorial->text()->color(), Level(0.75f).uiColor);
        // Sharing the template's text would colour and fade the template itself, and with it each
        // later copy.
        EXPECT_NE(tutorial->text(), mFactory->GetTutorialTemplate(c.levelID)->text());
        EXPECT_EQ(tutorial->rectTransform(), tutorial->GetComponent<RectTransform>());
    }
}

TEST_F(TutorialTest, EmptyTableAndMissingTemplate) {
    mFactory->setTutorials({});
    EXPECT_EQ(mFactory->CreateTutorial(1, Level(0.1f)), nullptr);

    // Starts after the empty table was tried, so the one error counted belongs to the row whose
    // template is missing.
    LogCapture log;
    mFactory->setTutorials({{4, Ref<TutorialView>()}});
    // Called without an instance: the static function finds the factory in the scene by itself and
    // returns null when no overlay can be made.
    EXPECT_EQ(TutorialViewFactory::CreateTutorialRect(4, Level(0.1f)), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(TutorialTest, RectForTheBoardFactoryIsTheOverlaysRoot) {
    RectTransform* rect = TutorialViewFactory::CreateTutorialRect(7, Level(0.2f));
    ASSERT_NE(rect, nullptr);
    ASSERT_NE(rect->GetComponent<TutorialView>(), nullptr);
    EXPECT_EQ(rect->GetComponent<TutorialView>()->text()->text(), "Teleports");
}

TEST_F(TutorialTest, WinFadesOnlyTheTextOutWithinThreeTenthsAndAFreshOverlayIsVisible) {
    auto model = ModelFromPicture({"0."});
    Gameplay::setModel(model);
    TutorialView* tutorial = mFactory->CreateTutorial(1, Level(0.5f));
    ASSERT_NE(tutorial, nullptr);
    tutorial->gameObject().SetParent(&mCanvas->gameObject());
    Text* text = tutorial->text();
    const Color colour = text->color();

    model->Move(Coords::right);  // fills the board: the hub raises OnWin
    const double start = mEngine.time().gameTime();
    // No frame has run since the win, so the fade has not yet changed anything.
    EXPECT_FLOAT_EQ(text->rendererAlpha(), 1.0f);
    // Half of the 0.3 s fade, so the alpha should be near 0.5; the wide bounds leave room for the
    // easing and for frame steps.
    mRunner.RunSeconds(0.15);
    EXPECT_GT(text->rendererAlpha(), 0.3f);
    EXPECT_LT(text->rendererAlpha(), 0.7f);
    // The margin is added here, not taken away, so the loop ends only when the full 0.3 s have
    // certainly passed.
    while (mEngine.time().gameTime() - start < 0.3 + 1e-9) {
        mRunner.RunFrame();
    }
    EXPECT_FLOAT_EQ(text->rendererAlpha(), 0.0f);
    EXPECT_EQ(text->color(), colour);  // the colour itself is untouched
    mRunner.RunSeconds(0.5);
    EXPECT_FLOAT_EQ(text->rendererAlpha(), 0.0f);  // never reversed

    // A restart builds a new overlay with its text fully shown.
    TutorialView* fresh = mFactory->CreateTutorial(1, Level(0.5f));
    EXPECT_FLOAT_EQ(fresh->text()->rendererAlpha(), 1.0f);
}

TEST_F(TutorialTest, InactiveOverlayIgnoresWinsAndDestroyedOneUnsubscribes) {
    auto model = ModelFromPicture({"0."});
    Gameplay::setModel(model);
    TutorialView* hidden = mFactory->CreateTutorial(2, Level(0.5f));
    TutorialView* gone = mFactory->CreateTutorial(7, Level(0.5f));
    hidden->gameObject().SetActive(false);
    Destroy(gone->gameObject());
    // Lets the destruction take effect before the win, so the move below is raised with the second
    // overlay already gone.
    mRunner.RunFrame();

    // If the destroyed overlay were still subscribed, this win would call into an object that no
    // longer exists.
    model->Move(Coords::right);
    mRunner.RunSeconds(0.5);
    // Checked after 0.5 s, longer than the whole fade, so an alpha of 1 means that no fade was
    // started.
    EXPECT_FLOAT_EQ(hidden->text()->rendererAlpha(), 1.0f);
}

}  // namespace
}  // namespace vorlix::testing
