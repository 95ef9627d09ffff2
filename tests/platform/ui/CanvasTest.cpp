/*
 * Checks how canvases, template copies, destroyed components and groups behave when drawing, hit
 * testing and layout work together. The tests build elements with the UiTest helpers, run frames
 * so that the draw system fills its list, then read that list or ask the event system what lies
 * under a pixel. What the draw list shows is only as new as the last frame, so a change needs
 * Frames() before the list is read. Hit tests and component getters are also asked directly after
 * a change, with no frame between.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTree.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix::testing {
namespace {

class CanvasTest : public UiTest {};

TEST_F(CanvasTest, CanvasesDrawInSortingOrderAndTheTopOneIsHitFirst) {
    GameObject& overlayRoot = mEngine.CreateObject("Overlay");
    overlayRoot.AddComponent<RectTransform>();
    Canvas& overlay = overlayRoot.AddComponent<Canvas>();
    overlay.setSortingOrder(10);
    RectTransform& top = Element("Top", &overlayRoot, {0, 0}, {100, 100});
    Image& topImage = ImageOn(top, Color::Hex(0x0000FF));
    // Made later but sorted below.
    mCanvas->setSortingOrder(20);
    RectTransform& base = Element("Base", nullptr, {0, 0}, {100, 100});
    Image& baseImage = ImageOn(base, Color::Hex(0xFF0000));

    Frames(1);
    EXPECT_FLOAT_EQ(overlay.scaleFactor(), 0.5f);  // told the output size like every canvas
    ASSERT_EQ(mDraw->drawList().size(), 2u);
    // The overlay's order 10 is lower than the canvas's 20, so its blue element is drawn first and
    // the red one lies over it. The hit test goes the other way round and finds the red image at
    // the centre pixel.
    EXPECT_EQ(mDraw->drawList().commands()[0].color.Rgb24(), 0x0000FFu);
    EXPECT_EQ(mEvents->HitTest(mEngine, {270, 480}), &baseImage);
    // No frame runs before the next hit test, so the sorting order must be read when the test is
    // made and not remembered from the last drawing.
    mCanvas->setSortingOrder(0);
    EXPECT_EQ(mEvents->HitTest(mEngine, {270, 480}), &topImage);

    overlayRoot.SetActive(false);
    Frames(1);
    EXPECT_EQ(mDraw->drawList().size(), 1u);
    EXPECT_EQ(mEvents->HitTest(mEngine, {270, 480}), &baseImage);
}

TEST_F(CanvasTest, NestedCanvasLaysOutAsAnElement) {
    RectTransform& panel = Element("Panel", nullptr, {0, 0}, {200, 200});
    Canvas& inner = panel.gameObject().AddComponent<Canvas>();
    EXPECT_FALSE(inner.isRootCanvas());
    // The panel carries a Canvas of its own, yet it still belongs to the outer one, and its width
    // stays 200 units with no second scale applied.
    EXPECT_EQ(panel.canvas(), mCanvas);
    EXPECT_NEAR(panel.worldRect().width, 200.0f, 1e-3f);
}

TEST_F(CanvasTest, TemplateCopiesLinkTheirOwnParts) {
    GameObject& original = mEngine.CreateTemplate("ButtonTemplate");
    auto& rect = original.AddComponent<RectTransform>();
    rect.setSizeDelta({200, 100});
    original.AddComponent<Image>(Sprite::Cell, Color::Hex(0x123456));
    original.AddComponent<Button>();
    original.AddComponent<CanvasGroup>().setAlpha(0.5f);

    GameObject& copy = mEngine.Instantiate(original, &mCanvas->gameObject());
    auto* copyRect = copy.GetComponent<RectTransform>();
    auto* copyImage = copy.GetComponent<Image>();
    auto* copyButton = copy.GetComponent<Button>();
    ASSERT_NE(copyRect, nullptr);
    // The links must lead to the copy's own components. Had the template's pointers been carried
    // over, tinting or fading a copy would act on the template instead.
    EXPECT_EQ(copyRect->graphic(), copyImage);
    EXPECT_EQ(copyRect->canvasGroup(), copy.GetComponent<CanvasGroup>());
    EXPECT_EQ(copyButton->targetGraphic(), copyImage);
    EXPECT_EQ(copyImage->sprite(), Sprite::Cell);

    Frames(1);
    ASSERT_EQ(mDraw->drawList().size(), 1u);  // the template itself is never drawn
    // The image colour is opaque, so the 0.5 comes from the group alone and shows that its alpha
    // was copied too.
    EXPECT_NEAR(mDraw->drawList().commands()[0].color.a, 0.5f, 1e-6f);
    copyButton->setInteractable(false);
    Frames(1);
    // The disabled tint multiplies the image's own colour and does not replace it.
    EXPECT_EQ(mDraw->drawList().commands()[0].color.Rgb24(),
              (Color::Hex(0x123456) * Button::DISABLED_TINT).Rgb24());
}

TEST_F(CanvasTest, DestroyedPartsAreForgotten) {
    RectTransform& rect = Element("Element", nullptr, {0, 0}, {100, 100});
    Image& image = ImageOn(rect);
    auto& button = rect.gameObject().AddComponent<Button>();
    // The frame after this call carries out the removal. Only then do the rectangle and the button
    // drop their links, and the button's alpha falls back to 0 for want of a graphic.
    Destroy(image);
    Frames(1);
    EXPECT_EQ(rect.graphic(), nullptr);
    EXPECT_EQ(button.targetGraphic(), nullptr);
    EXPECT_EQ(button.alpha(), 0.0f);
    button.setAlpha(1.0f);  // nothing to set, nothing breaks
    Frames(1);              // the destroy took effect after the last frame's drawing
    EXPECT_TRUE(mDraw->drawList().empty());
    // A new graphic takes its place.
    auto& text = rect.gameObject().AddComponent<Text>("Hi");
    // The rectangle takes up the new graphic as soon as it is added, without a frame. The button's
    // target is set by hand below.
    EXPECT_EQ(rect.graphic(), &text);
    button.setTargetGraphic(&text);
    EXPECT_EQ(button.targetGraphic(), &text);
    Frames(1);
    EXPECT_EQ(mDraw->drawList().size(), 1u);

    Destroy(rect.gameObject());
    // Two frames are needed: destruction takes effect after the first one's drawing, so the second
    // is the first to leave the element out.
    Frames(2);
    EXPECT_TRUE(mDraw->drawList().empty());
}

TEST_F(CanvasTest, GroupStateMultipliesUpTheTree) {
    RectTransform& outer = Element("Outer");
    auto& outerGroup = outer.gameObject().AddComponent<CanvasGroup>();
    RectTransform& inner = Element("Inner", &outer.gameObject());
    auto& innerGroup = inner.gameObject().AddComponent<CanvasGroup>();
    outerGroup.setAlpha(0.5f);
    innerGroup.setAlpha(0.5f);
    outerGroup.setInteractable(false);
    innerGroup.setBlocksRaycasts(false);
    // Alpha multiplies along the way up, 0.5 × 0.5 = 0.25, while a single false anywhere on that
    // path switches a flag off. It works upwards only: the inner group's blocksRaycasts leaves the
    // outer object's state true.
    const UiTree::GroupState state = UiTree::GroupStateOf(inner.gameObject());
    EXPECT_FLOAT_EQ(state.alpha, 0.25f);
    EXPECT_FALSE(state.interactable);
    EXPECT_FALSE(state.blocksRaycasts);
    EXPECT_TRUE(UiTree::GroupStateOf(outer.gameObject()).blocksRaycasts);
    // Alpha is limited to 1 when set, so a group cannot brighten what it holds.
    outerGroup.setAlpha(3.0f);
    EXPECT_EQ(outerGroup.alpha(), 1.0f);
}

}  // namespace
}  // namespace vorlix::testing
