#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerHandlers.h"
#include "tests/platform/ui/PointerRecorder.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix::testing {
namespace {

using testing::Journal;
using Recorder = testing::PointerRecorder;

// Only hears clicks.
class ClickOnly : public Component, public IPointerClickHandler {
public:
    explicit ClickOnly(Journal& journal) : mJournal(&journal) {}
    void OnPointerClick(PointerEventData&) override { mJournal->push_back("parent.click"); }

private:
    Journal* mJournal;
};

// The canvas is 540 × 960 output pixels (scale 0.5). Pointer positions are given as the
// window reports them: y down.
class EventSystemTest : public UiTest {
protected:
    Recorder& Target(const std::string& label, Vector2 position, Vector2 size,
                     GameObject* parent = nullptr) {
        RectTransform& rect = Element(label, parent, position, size);
        ImageOn(rect);
        return rect.gameObject().AddComponent<Recorder>(mJournal, label);
    }
    Journal Take() {
        Journal taken;
        taken.swap(mJournal);
        return taken;
    }
    PointerInput& In() { return mEvents->input(); }

    Journal mJournal;
};

TEST_F(EventSystemTest, TapDeliversPressReleaseClickAndNoDrag) {
    Target("A", {0, 0}, {200, 200});
    In().Press({270, 480});
    In().Move({272, 481});  // inside the dead zone
    In().Release({272, 481});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.down", "A.up", "A.click"}));
}

TEST_F(EventSystemTest, DragOrderIsPressBeginDragsClickThenEnd) {
    Recorder& a = Target("A", {0, 0}, {400, 400});
    In().Press({270, 480});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.down"}));
    In().Move({275, 480});  // 5 px: still inside the 8 px dead zone
    Frames(1);
    EXPECT_TRUE(Take().empty());
    In().Move({280, 480});  // 10 px: out
    In().Move({290, 470});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.begin", "A.drag", "A.drag"}));
    In().Release({290, 470});
    Frames(1);
    // The click of the release comes before the end of the drag it finishes.
    EXPECT_EQ(Take(), (Journal{"A.up", "A.click", "A.end"}));

    // Positions: output pixels with y up (960 high); drag begin carries the position at
    // the moment the dead zone was left.
    ASSERT_EQ(a.seen.size(), 7u);
    EXPECT_EQ(a.seen[0].position, Vector2(270, 480));
    EXPECT_EQ(a.seen[1].position, Vector2(280, 480));
    EXPECT_EQ(a.seen[1].pressPosition, Vector2(270, 480));
    EXPECT_TRUE(a.seen[1].dragging);
    EXPECT_EQ(a.seen[3].position, Vector2(290, 490));
    EXPECT_EQ(a.seen[3].delta, Vector2(10, 10));
    EXPECT_EQ(a.seen[6].position, Vector2(290, 490));
}

TEST_F(EventSystemTest, DeadZoneIsSettable) {
    Target("A", {0, 0}, {400, 400});
    mEvents->setDragThreshold(20.0f);
    In().Press({270, 480});
    In().Move({285, 480});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.down"}));
    In().Move({290, 480});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.begin", "A.drag"}));
}

TEST_F(EventSystemTest, ReleaseFarFromTheLastMoveDragsThereFirst) {
    Target("A", {0, 0}, {400, 400});
    In().Press({270, 480});
    In().Release({270, 420});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.down", "A.begin", "A.drag", "A.up", "A.click", "A.end"}));
}

TEST_F(EventSystemTest, EverythingGoesToWhereThePressBegan) {
    Target("A", {-100, 0}, {100, 100});
    Target("B", {100, 0}, {100, 100});
    // Press on A (canvas x 440, i.e. pixel 220), drag onto B and release there.
    In().Press({220, 480});
    In().Move({320, 480});
    In().Release({320, 480});
    Frames(1);
    // No click: the release is not over the element pressed.
    EXPECT_EQ(Take(), (Journal{"A.down", "A.begin", "A.drag", "A.up", "A.end"}));
}

TEST_F(EventSystemTest, TopMostTargetWinsAndEventsBubbleToListeningAncestors) {
    Recorder& below = Target("Below", {0, 0}, {300, 300});
    (void)below;
    RectTransform& above = Element("Above", nullptr, {0, 0}, {100, 100});
    ImageOn(above);  // hit-testable, but listens to nothing
    above.gameObject().AddComponent<ClickOnly>(mJournal);
    RectTransform& icon = Element("Icon", &above.gameObject(), {0, 0}, {50, 50});
    ImageOn(icon);

    In().Press({270, 480});
    In().Release({270, 480});
    Frames(1);
    // The icon is hit (drawn last); its parent listens for clicks; nothing reaches Below.
    EXPECT_EQ(Take(), (Journal{"parent.click"}));

    // Sibling order decides: moved to the front, "Above" is drawn first and Below is on top.
    above.SetAsFirstSibling();
    In().Press({270, 480});
    In().Release({270, 480});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"Below.down", "Below.up", "Below.click"}));
}

TEST_F(EventSystemTest, RaycastSwitchesDecideWhatIsHit) {
    Target("Below", {0, 0}, {300, 300});
    Recorder& top = Target("Top", {0, 0}, {100, 100});
    auto tap = [&] {
        In().Press({270, 480});
        In().Release({270, 480});
        Frames(1);
        return Take();
    };
    EXPECT_EQ(tap(), (Journal{"Top.down", "Top.up", "Top.click"}));

    top.GetComponent<Image>()->setRaycastTarget(false);
    EXPECT_EQ(tap(), (Journal{"Below.down", "Below.up", "Below.click"}));

    top.GetComponent<Image>()->setRaycastTarget(true);
    auto& group = top.gameObject().AddComponent<CanvasGroup>();
    group.setBlocksRaycasts(false);
    EXPECT_EQ(tap(), (Journal{"Below.down", "Below.up", "Below.click"}));
    group.setEnabled(false);  // a disabled group has no say
    EXPECT_EQ(tap(), (Journal{"Top.down", "Top.up", "Top.click"}));

    top.gameObject().SetActive(false);
    EXPECT_EQ(tap(), (Journal{"Below.down", "Below.up", "Below.click"}));
    top.gameObject().SetActive(true);
    top.setEnabled(false);  // hit, but its only listener is off: nothing up the chain hears
    EXPECT_TRUE(tap().empty());

    // A group up the tree that lets raycasts through empties everything below it.
    auto& rootGroup = mCanvas->gameObject().AddComponent<CanvasGroup>();
    rootGroup.setBlocksRaycasts(false);
    top.setEnabled(true);
    EXPECT_TRUE(tap().empty());
    EXPECT_EQ(mEvents->HitTest(mEngine, {270, 480}), nullptr);
}

TEST_F(EventSystemTest, HitTestFollowsScaleAndRotation) {
    RectTransform& bar = Element("Bar", nullptr, {0, 0}, {400, 40});
    ImageOn(bar);
    // Pixel (270, 530) in y-up terms is 100 canvas units above the centre.
    const Vector2 above{270, 530};
    EXPECT_EQ(mEvents->HitTest(mEngine, above), nullptr);
    bar.setRotation(90.0f);
    EXPECT_NE(mEvents->HitTest(mEngine, above), nullptr);
    bar.setLocalScale(0.2f);
    EXPECT_EQ(mEvents->HitTest(mEngine, above), nullptr);
    bar.setLocalScale(0.0f);
    EXPECT_EQ(mEvents->HitTest(mEngine, {270, 480}), nullptr);
}

TEST_F(EventSystemTest, SwitchedOffDeliversNothing) {
    Target("A", {0, 0}, {400, 400});
    mEvents->setEnabled(false);
    In().Press({270, 480});
    In().Move({300, 480});
    In().Release({300, 480});
    Frames(2);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(mEvents->pointerDown());

    // Switched off in the middle of a drag: it ends there as a cancel (no click), the rest of
    // it is lost, and what arrives after switching back on without a press is ignored.
    mEvents->setEnabled(true);
    In().Press({270, 480});
    In().Move({300, 480});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.down", "A.begin", "A.drag"}));
    mEvents->setEnabled(false);
    EXPECT_EQ(Take(), (Journal{"A.up", "A.end"}));
    In().Move({310, 480});
    Frames(1);
    mEvents->setEnabled(true);
    In().Release({310, 480});
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

// Switches the event system off from inside a handler.
class SwitchOff : public Component, public IPointerDownHandler, public IPointerClickHandler {
public:
    SwitchOff(EventSystem& events, Journal& journal) : mEvents(&events), mJournal(&journal) {}
    void OnPointerDown(PointerEventData&) override {
        mJournal->push_back("down");
        mEvents->setEnabled(false);
    }
    void OnPointerClick(PointerEventData&) override { mJournal->push_back("click"); }

private:
    EventSystem* mEvents;
    Journal* mJournal;
};

TEST_F(EventSystemTest, SwitchingOffInsideAHandlerStopsTheRestOfTheQueue) {
    RectTransform& rect = Element("A", nullptr, {0, 0}, {400, 400});
    ImageOn(rect);
    rect.gameObject().AddComponent<SwitchOff>(*mEvents, mJournal);
    In().Press({270, 480});
    In().Release({270, 480});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"down"}));
    EXPECT_FALSE(mEvents->enabled());
}

TEST_F(EventSystemTest, CancelEndsTheDragWithoutAClickAndSecondPressesAreIgnored) {
    Target("A", {0, 0}, {400, 400});
    In().Press({270, 480});
    In().Press({100, 100});  // a second finger
    In().Move({300, 480});
    In().Cancel();
    In().Release({300, 480});  // no press in progress any more
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.down", "A.begin", "A.drag", "A.up", "A.end"}));
}

TEST_F(EventSystemTest, PositionsThatAreNotNumbersAreIgnored) {
    Target("A", {0, 0}, {400, 400});
    LogCapture log;
    In().Press({270, 480});
    In().Move({std::numeric_limits<float>::quiet_NaN(), 480});
    In().Release({270, 480});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.down", "A.up", "A.click"}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(EventSystemTest, DestroyedTargetMidDragIsSkipped) {
    Recorder& a = Target("A", {0, 0}, {400, 400});
    In().Press({270, 480});
    In().Move({300, 480});
    Frames(1);
    Take();
    Destroy(a.gameObject());
    Frames(1);
    In().Release({300, 480});
    Frames(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(mEvents->pointerDown());
}

class ButtonTest : public EventSystemTest {
protected:
    ButtonTest() {
        RectTransform& rect = Element("Button", nullptr, {0, 0}, {200, 100});
        mImage = &ImageOn(rect);
        mButton = &rect.gameObject().AddComponent<Button>();
        mButton->OnClick.Add(EventToken{this}, [this] { mJournal.push_back("click"); });
        mButton->OnPress.Add(EventToken{this}, [this] { mJournal.push_back("press"); });
    }
    Journal Tap() {
        In().Press({270, 480});
        In().Release({270, 480});
        Frames(1);
        return Take();
    }
    Image* mImage = nullptr;
    Button* mButton = nullptr;
};

TEST_F(ButtonTest, PressAndClickOnlyWhileInteractable) {
    EXPECT_EQ(Tap(), (Journal{"press", "click"}));
    mButton->setInteractable(false);
    EXPECT_TRUE(Tap().empty());
    mButton->setInteractable(true);
    auto& group = mCanvas->gameObject().AddComponent<CanvasGroup>();
    group.setInteractable(false);
    EXPECT_FALSE(mButton->IsInteractable());
    EXPECT_TRUE(Tap().empty());
    group.setInteractable(true);
    // Raycast off: the button is not hit at all.
    mButton->setRaycastTarget(false);
    EXPECT_FALSE(mImage->raycastTarget());
    EXPECT_TRUE(Tap().empty());
}

TEST_F(ButtonTest, ReleasedBesideTheButtonPressesWithoutClicking) {
    In().Press({270, 480});
    In().Release({10, 10});
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"press"}));
    EXPECT_FALSE(mButton->pressed());
}

TEST_F(ButtonTest, AlphaIsTheGraphicsRendererAlphaAndLeavesItsColour) {
    mImage->setColor({0.2f, 0.4f, 0.6f, 0.8f});
    mButton->setAlpha(0.5f);
    EXPECT_FLOAT_EQ(mButton->alpha(), 0.5f);
    EXPECT_EQ(mImage->color(), Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_NEAR(mImage->DrawColor(true).a, 0.4f, 1e-6f);
}

TEST_F(ButtonTest, DisabledLookTintsItsGraphic) {
    EXPECT_EQ(mImage->DrawColor(true), Color::White());
    mButton->setInteractable(false);
    EXPECT_EQ(mImage->DrawColor(true), Button::DISABLED_TINT);
    mButton->setInteractable(true);
    EXPECT_EQ(mImage->DrawColor(false), Button::DISABLED_TINT);
    In().Press({270, 480});
    Frames(1);
    EXPECT_EQ(mImage->DrawColor(true), Button::PRESSED_TINT);
    In().Release({270, 480});
    Frames(1);
    EXPECT_EQ(mImage->DrawColor(true), Color::White());
}

}  // namespace
}  // namespace vorlix::testing
