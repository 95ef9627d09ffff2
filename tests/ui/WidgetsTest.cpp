/*
 * Exercises the small widget components: a toggle's state, sprite and event, the frame rate
 * request, the removal of iOS objects and the return to portrait. The toggle tests send a press
 * and a release through the event system's input, then compare the shown sprite with the list of
 * raised states. The display tests put one component on a fresh object and watch it through a
 * headless device, a log capture or hooks, stepping frames where the effect needs them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/device/Device.h"
#include "platform/base/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/FramerateController.h"
#include "ui/PlatformActivator.h"
#include "ui/ScreenOrientationHandler.h"
#include "ui/Toggle.h"

namespace vorlix::testing {
namespace {

class ToggleTest : public UiTest {
protected:
    // A toggle button at the canvas centre (pixel (270, 480)).
    Toggle& MakeToggle(bool on, bool toggleOnClick, bool withImage = true) {
        Engine::CreationBatch batch(mEngine);
        RectTransform& rect = Element("Toggle", nullptr, {}, {200.0f, 200.0f});
        if (withImage) {
            ImageOn(rect);
        }
        rect.gameObject().AddComponent<Button>();
        Toggle& toggle = rect.gameObject().AddComponent<Toggle>();
        toggle.setOn(on);
        toggle.setToggleOnClick(toggleOnClick);
        toggle.setOnImage(Sprite::SoundOn);
        toggle.setOffImage(Sprite::SoundOff);
        // Added after setOn, so the setup's own change of state is not recorded. The list belongs
        // to the fixture and gathers the events of every toggle a test makes.
        toggle.OnToggle.Add([this](Toggle& t) { mRaised.push_back(t.On()); });
        return toggle;
    }

    void Tap() {
        mEvents->input().Press({270.0f, 480.0f});
        mEvents->input().Release({270.0f, 480.0f});
        Frames(1);
    }

    Sprite Shown(const Toggle& toggle) const { return toggle.GetComponent<Image>()->sprite(); }

    std::vector<bool> mRaised;
};

TEST_F(ToggleTest, CreatedShowingItsStateWithoutRaising) {
    EXPECT_EQ(Shown(MakeToggle(true, true)), Sprite::SoundOn);
    // The first toggle has to be gone before the second is made with the same name and place.
    Destroy(*mEngine.FindObject("Toggle"));
    Frames(1);
    EXPECT_EQ(Shown(MakeToggle(false, true)), Sprite::SoundOff);
    EXPECT_TRUE(mRaised.empty());
}

TEST_F(ToggleTest, SettingTheSameStateDoesNothingTheOtherStateShowsAndRaisesOnce) {
    Toggle& toggle = MakeToggle(true, true);
    toggle.GetComponent<Image>()->setSprite(Sprite::Cell);  // a marker the toggle must not touch
    toggle.setOn(true);
    EXPECT_EQ(Shown(toggle), Sprite::Cell);
    EXPECT_TRUE(mRaised.empty());

    toggle.setOn(false);
    EXPECT_FALSE(toggle.On());
    EXPECT_EQ(Shown(toggle), Sprite::SoundOff);
    EXPECT_EQ(mRaised, std::vector<bool>{false});
    toggle.setOn(true);
    EXPECT_EQ(Shown(toggle), Sprite::SoundOn);
    EXPECT_EQ(mRaised, (std::vector<bool>{false, true}));
}

TEST_F(ToggleTest, TapFlipsOnceWhenToggleOnClickElseNothing) {
    Toggle& toggle = MakeToggle(true, true);
    Tap();
    EXPECT_FALSE(toggle.On());
    EXPECT_EQ(Shown(toggle), Sprite::SoundOff);
    EXPECT_EQ(mRaised, std::vector<bool>{false});
    Tap();
    EXPECT_TRUE(toggle.On());
    EXPECT_EQ(mRaised.size(), 2u);

    toggle.setToggleOnClick(false);  // a controller now drives it
    Tap();
    EXPECT_TRUE(toggle.On());
    EXPECT_EQ(mRaised.size(), 2u);
    toggle.setToggleOnClick(true);
    toggle.setToggleOnClick(true);  // listening once, not twice
    // With two subscriptions this tap would flip the state twice, leaving the toggle on and four
    // entries in the list instead of three.
    Tap();
    EXPECT_FALSE(toggle.On());
    EXPECT_EQ(mRaised.size(), 3u);
}

TEST_F(ToggleTest, ToggleOnClickOffFromTheScene) {
    Toggle& toggle = MakeToggle(true, false);
    Tap();
    EXPECT_TRUE(toggle.On());
    EXPECT_TRUE(mRaised.empty());
}

TEST_F(ToggleTest, WithoutAnImageItStillChangesAndRaises) {
    // Without an image Shown cannot be used here, as it reads the sprite through the image.
    Toggle& toggle = MakeToggle(true, false, false);
    toggle.setOn(false);
    EXPECT_FALSE(toggle.On());
    EXPECT_EQ(mRaised, std::vector<bool>{false});
}

class DisplaySettingsTest : public UiTest {};

TEST_F(DisplaySettingsTest, FramerateControllerAsksForSixty) {
    auto& device = mEngine.AddSystem(std::make_unique<HeadlessDevice>());
    // Starts at 30 so that a reading of 60 can only come from the controller.
    device.setTargetFrameRate(30);
    mEngine.CreateObject("Settings").AddComponent<FramerateController>();
    EXPECT_EQ(device.targetFrameRate(), 60);
}

TEST_F(DisplaySettingsTest, FramerateControllerWithoutADeviceWarns) {
    // Must exist before the component is added, because the warning is logged during creation.
    LogCapture log;
    mEngine.CreateObject("Settings").AddComponent<FramerateController>();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(DisplaySettingsTest, PlatformActivatorRemovesOnlyIosObjects) {
    for (Platform platform : {Platform::none, Platform::android, Platform::ios}) {
        GameObject& object = mEngine.CreateObject("Marked");
        object.CreateChild("Child");
        object.AddComponent<PlatformActivator>(platform);
        // A Ref turns false once its object is destroyed, where a plain pointer would dangle.
        Ref<GameObject> marked(object);
        Ref<GameObject> child(*object.FindChild("Child"));
        Frames(1);
        EXPECT_EQ(static_cast<bool>(marked), platform != Platform::ios);
        EXPECT_EQ(static_cast<bool>(child), platform != Platform::ios);
    }
}

TEST_F(DisplaySettingsTest, LandscapeIsTurnedBackOnTheNextFrame) {
    auto& handler = mEngine.CreateObject("Orientation").AddComponent<ScreenOrientationHandler>();
    int turned = 0;
    // Plays the part of the device: it restores a portrait output, so the following frames have
    // nothing more to ask for.
    handler.setPortraitRequest([&] {
        ++turned;
        mDraw->setOutputSize({540.0f, 960.0f});
    });
    Frames(3);
    EXPECT_EQ(turned, 0);

    mDraw->setOutputSize({960.0f, 540.0f});  // the device turned
    Frames(1);
    EXPECT_EQ(turned, 1);
    Frames(3);
    EXPECT_EQ(turned, 1);

    bool portrait = false;  // the platform reports landscape on a square-ish screen
    // The output is portrait by now, 540 by 960, so a further request shows that the query's
    // answer counts and not the size.
    handler.setPortraitQuery([&] { return portrait; });
    Frames(1);
    EXPECT_EQ(turned, 2);
    // The hook changes only the output size, so the query must change its answer here or the next
    // frame would make a third request.
    portrait = true;
    Frames(1);
    EXPECT_EQ(turned, 2);
}

TEST_F(DisplaySettingsTest, WithoutAHookLandscapeIsOnlyCounted) {
    auto& handler = mEngine.CreateObject("Orientation").AddComponent<ScreenOrientationHandler>();
    // A fixed landscape size that no request can change, so each of the two frames counts one.
    handler.setScreenSizeSource([] { return Vector2{1920.0f, 1080.0f}; });
    Frames(2);
    EXPECT_EQ(handler.portraitRequests(), 2);
}

}  // namespace
}  // namespace vorlix::testing
