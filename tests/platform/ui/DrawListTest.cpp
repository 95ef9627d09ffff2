/*
 * Checks the commands that a canvas tree turns into, without drawing any pixels. Each test builds
 * elements in canvas units, runs a frame and compares the order, rectangles, colours, crops and
 * text layout in the draw system's list. Going from units to commands halves lengths and turns y
 * over, with the canvas centre at pixel (270, 480), and most expected numbers follow from that.
 * Properties changed after a frame show up in the list only once another has run.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/FixedTextMeasurer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix::testing {
namespace {

// Output 540 × 960 (scale 0.5); commands are in y-down pixels.
class DrawListTest : public UiTest {
protected:
    // Hands on a reference to the draw system's list, not a copy. A reference kept from an earlier
    // call should not be relied on to hold the old frame's commands.
    const DrawList& Draw() {
        Frames(1);
        return mDraw->drawList();
    }
};

TEST_F(DrawListTest, TreeIsDrawnInSiblingOrderParentsFirst) {
    RectTransform& a = Element("A", nullptr, {0, 0}, {200, 200});
    ImageOn(a, Color::Hex(0xFF0000));
    RectTransform& child = Element("AChild", &a.gameObject(), {0, 0}, {100, 100});
    ImageOn(child, Color::Hex(0x00FF00));
    RectTransform& b = Element("B", nullptr, {0, 0}, {50, 50});
    ImageOn(b, Color::Hex(0x0000FF));

    // The walk goes depth first: A, then its child, then B. The three colours serve only to tell
    // the commands apart.
    const DrawList& list = Draw();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.commands()[0].color.Rgb24(), 0xFF0000u);
    EXPECT_EQ(list.commands()[1].color.Rgb24(), 0x00FF00u);
    EXPECT_EQ(list.commands()[2].color.Rgb24(), 0x0000FFu);
    // The centre of a 540 × 960 output; 200 units are 100 pixels.
    ExpectRect(list.commands()[0].dest, {220, 430, 100, 100});

    b.SetAsFirstSibling();
    const DrawList& reordered = Draw();
    EXPECT_EQ(reordered.commands()[0].color.Rgb24(), 0x0000FFu);

    // Switching A off takes its child out as well, which leaves B as the one command.
    a.gameObject().SetActive(false);
    EXPECT_EQ(Draw().size(), 1u);
}

TEST_F(DrawListTest, YIsFlippedForTheRenderer) {
    // Anchored to the top-left corner of the canvas.
    RectTransform& corner = Element("Corner", nullptr, {0, 0}, {100, 60}, {0, 1}, {0, 1});
    ImageOn(corner);
    // With y up, anchor and pivot {0, 1} are the top-left corner, which becomes (0, 0) in y-down
    // pixels. The size 100 × 60 halves to 50 × 30.
    ExpectRect(Draw().commands()[0].dest, {0, 0, 50, 30});
}

TEST_F(DrawListTest, FillAmountCropsFromItsOrigin) {
    RectTransform& rect = Element("Tile", nullptr, {0, 0}, {200, 200});
    Image& image = ImageOn(rect);
    struct Case {
        FillMethod method;
        FillOrigin origin;
        float amount;
        Rect crop;  // fraction of the image, y down
    };
    // A fill from the right or bottom starts its crop at 1 - amount: 0.25 from the right begins at
    // x 0.75, and 0.4 from the bottom begins at y 0.6 because the crop counts downwards.
    const Case cases[] = {
        {FillMethod::Horizontal, FillOrigin::Left, 0.25f, {0, 0, 0.25f, 1}},
        {FillMethod::Horizontal, FillOrigin::Right, 0.25f, {0.75f, 0, 0.25f, 1}},
        {FillMethod::Vertical, FillOrigin::Bottom, 0.4f, {0, 0.6f, 1, 0.4f}},
        {FillMethod::Vertical, FillOrigin::Top, 0.4f, {0, 0, 1, 0.4f}},
        {FillMethod::Vertical, FillOrigin::Top, 1.0f, FULL_CROP},
    };
    for (const Case& c : cases) {
        image.setFillMethod(c.method);
        image.setFillOrigin(c.origin);
        image.setFillAmount(c.amount);
        const DrawList& list = Draw();
        ASSERT_EQ(list.size(), 1u);
        ExpectRect(list.commands()[0].crop, c.crop);
        ExpectRect(list.commands()[0].dest, {220, 430, 100, 100});  // the crop cuts both
    }
    // An empty fill yields no command at all, rather than one with a zero-sized crop. Amounts
    // outside 0 to 1 are brought to the nearer end.
    image.setFillAmount(0.0f);
    EXPECT_TRUE(Draw().empty());
    image.setFillAmount(7.0f);
    EXPECT_EQ(image.fillAmount(), 1.0f);
    image.setFillAmount(-1.0f);
    EXPECT_EQ(image.fillAmount(), 0.0f);
}

TEST_F(DrawListTest, GroupAlphaMultipliesDownTheTree) {
    RectTransform& outer = Element("Outer", nullptr, {0, 0}, {400, 400});
    outer.gameObject().AddComponent<CanvasGroup>().setAlpha(0.5f);
    ImageOn(outer, Color(1, 1, 1, 0.8f));
    RectTransform& inner = Element("Inner", &outer.gameObject(), {0, 0}, {200, 200});
    auto& innerGroup = inner.gameObject().AddComponent<CanvasGroup>();
    innerGroup.setAlpha(0.5f);
    Image& innerImage = ImageOn(inner);
    innerImage.setRendererAlpha(0.5f);

    const DrawList& list = Draw();
    ASSERT_EQ(list.size(), 2u);
    // The image's own alpha counts too: 0.8 × 0.5 = 0.4. The inner image gets 0.5 from each group
    // and 0.5 from its renderer alpha, which makes 0.125.
    EXPECT_NEAR(list.commands()[0].color.a, 0.4f, 1e-6f);
    EXPECT_NEAR(list.commands()[1].color.a, 0.125f, 1e-6f);

    innerGroup.setAlpha(0.0f);  // invisible elements are left out
    EXPECT_EQ(Draw().size(), 1u);
    // A disabled group drops out of the product, so its alpha of 0 no longer hides the image,
    // which returns at 0.5 × 0.5 = 0.25.
    innerGroup.setEnabled(false);
    EXPECT_EQ(Draw().size(), 2u);
}

TEST_F(DrawListTest, RotationTurnsAboutThePivotClockwiseOnScreen) {
    // Anchored to the canvas centre with its pivot in the middle of the left edge. The offset of
    // 100 units is 50 pixels, which puts the pivot at (320, 480).
    RectTransform& arrow = Element("Arrow", nullptr, {100, 0}, {100, 40}, {0.5f, 0.5f}, {0, 0.5f});
    Image& image = ImageOn(arrow);
    image.setSprite(Sprite::Arrow);
    arrow.setRotation(90.0f);  // counter-clockwise in UI terms
    const DrawCommand& command = Draw().commands()[0];
    EXPECT_EQ(command.sprite, Sprite::Arrow);
    // The sign turns over with the y axis. The rectangle in the command is the unrotated one,
    // starting at the pivot's x and 10 pixels above it, and the turn is left to the renderer.
    EXPECT_FLOAT_EQ(command.rotation, -90.0f);
    EXPECT_EQ(command.pivot, Vector2(320, 480));
    ExpectRect(command.dest, {320, 470, 50, 20});
}

TEST_F(DrawListTest, ButtonsShowTheirDisabledLook) {
    RectTransform& rect = Element("Button", nullptr, {0, 0}, {200, 100});
    ImageOn(rect, Color::Hex(0xFFFFFF));
    auto& button = rect.gameObject().AddComponent<Button>();
    EXPECT_EQ(Draw().commands()[0].color, Color::White());
    button.setInteractable(false);
    EXPECT_EQ(Draw().commands()[0].color, Button::DISABLED_TINT);
    button.setInteractable(true);
    // The button itself is interactable again here, so the tint can only come from the group on
    // the canvas above it.
    mCanvas->gameObject().AddComponent<CanvasGroup>().setInteractable(false);
    EXPECT_EQ(Draw().commands()[0].color, Button::DISABLED_TINT);
}

TEST_F(DrawListTest, ClearColourIsTheCameras) {
    // With no camera in the scene the clear colour is black.
    EXPECT_EQ(Draw().clearColor(), Color::Black());
    mEngine.CreateObject("Camera").AddComponent<Camera>(Color::Hex(0x336699));
    EXPECT_EQ(Draw().clearColor().Rgb24(), 0x336699u);
}

TEST_F(DrawListTest, TextIsLaidOutInPixelsAndOnlyWhenItChanges) {
    RectTransform& rect = Element("Label", nullptr, {0, 0}, {400, 100});
    auto& text = rect.gameObject().AddComponent<Text>("Hello", 40);
    text.setAlignment(TextAnchor::MiddleCenter);
    text.setColor(Color::Hex(0x112233));

    const DrawList& list = Draw();
    ASSERT_EQ(list.size(), 1u);
    const DrawCommand& command = list.commands()[0];
    EXPECT_EQ(command.kind, DrawKind::Text);
    // The command points at the component's own text block, so that component has to outlive any
    // use of the list.
    EXPECT_EQ(command.text, &text.block());
    EXPECT_EQ(command.color.Rgb24(), 0x112233u);
    EXPECT_FLOAT_EQ(command.textScale, 1.0f);
    // Half of 200 × 50 pixels is taken from the centre: 270 - 100 = 170 and 480 - 25 = 455.
    EXPECT_EQ(command.dest.Position(), Vector2(170, 455));  // the box's top-left corner

    // 40 units at scale 0.5 are 20 pixels; FixedTextMeasurer gives 10 px per character.
    const TextLayout& layout = text.layout();
    EXPECT_EQ(layout.fontSize, 20);
    ASSERT_EQ(layout.lines.size(), 1u);
    ASSERT_EQ(layout.characters.size(), 5u);
    // Five characters of 10 px take 50 px, which leaves (200 - 50) / 2 = 75 on the left.
    EXPECT_FLOAT_EQ(layout.characters[0].x, 75.0f);  // centred in a 200 px box
    EXPECT_FLOAT_EQ(layout.characters[1].x - layout.characters[0].x, 10.0f);
    EXPECT_FLOAT_EQ(layout.lines[0].height, 20.0f);
    // Reported in canvas units, not pixels: 20 px / 0.5 = 40.
    EXPECT_FLOAT_EQ(text.laidOutFontSize(), 40.0f);
    // Relative to the pivot (the box's centre), y up: 100 px left edge, 25 px half height;
    // the single 20 px line sits in the middle of the 50 px box, its top 10 px above.
    EXPECT_EQ(text.CursorPosition(0), Vector2(75.0f - 100.0f, 10.0f));
    // An index past the last character gives the zero vector.
    EXPECT_EQ(text.CursorPosition(99), Vector2());

    Frames(3);
    EXPECT_FALSE(text.block().dirty());
    text.setText("Hello");
    rect.setLocalScale(1.5f);  // magnified, not laid out again
    Frames(1);
    EXPECT_FALSE(text.block().dirty());
    // The local scale travels in textScale, apart from the font size, so enlarging a label can
    // reuse its glyph layout.
    EXPECT_FLOAT_EQ(mDraw->drawList().commands()[0].textScale, 1.5f);

    text.setText("Hello world");
    // Setting a different string only marks the block. The layout is done in the next frame, which
    // clears the mark.
    EXPECT_TRUE(text.block().dirty());
    Frames(1);
    EXPECT_FALSE(text.block().dirty());
    EXPECT_EQ(text.layout().characters.size(), 11u);
    rect.setSizeDelta({500, 100});
    Frames(1);
    // The box is now 250 px wide and 11 characters take 110 px, so the line starts at (250 - 110)
    // / 2 = 70.
    EXPECT_FLOAT_EQ(text.layout().lines[0].x, 70.0f);  // re-centred in the wider box
}

TEST_F(DrawListTest, TextAutoSizeShrinksToTheSmallestSize) {
    RectTransform& rect = Element("Label", nullptr, {0, 0}, {200, 100});
    auto& text = rect.gameObject().AddComponent<Text>("ABCDEFGHIJ", 80);
    text.setAutoSize(true);
    text.setMinSize(10);
    // 10 characters in 100 px: 20 px (40 units) fit at most.
    EXPECT_FLOAT_EQ(text.laidOutFontSize(), 40.0f);
    text.setText(std::string(60, 'A'));  // too wide even at the smallest size
    // The size stops at the minimum of 10 units, or 5 px, even though 60 characters still do not
    // fit in 100 px. The layout reports that through fits. No frame has run, so asking for the
    // size is enough to bring the layout up to date.
    EXPECT_FLOAT_EQ(text.laidOutFontSize(), 10.0f);
    EXPECT_FALSE(text.layout().fits);
}

TEST_F(DrawListTest, ObjectsWithoutARectangleFillTheirParent) {
    RectTransform& panel = Element("Panel", nullptr, {0, 0}, {200, 200});
    // The holder has no RectTransform, so its image takes the panel's whole rectangle and its
    // child is laid out against that same rectangle. The child sits in the bottom-left corner: the
    // panel ends at y 530, and 530 - 50 = 480.
    GameObject& holder = mEngine.CreateObject("Holder", &panel.gameObject());
    holder.AddComponent<Image>(Sprite::Cell);
    RectTransform& child = Element("Child", &holder, {0, 0}, {100, 100}, {0, 0}, {0, 0});
    ImageOn(child);
    const DrawList& list = Draw();
    ASSERT_EQ(list.size(), 2u);
    ExpectRect(list.commands()[0].dest, {220, 430, 100, 100});
    ExpectRect(list.commands()[1].dest, {220, 480, 50, 50});
}

}  // namespace
}  // namespace vorlix::testing
