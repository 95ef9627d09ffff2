/*
 * Checks how elements on a canvas get their rectangles: first the canvas scale, then anchors,
 * pivot, position and size, then what a parent passes down to its children. The tests make
 * elements with the fixture's helper, change them through setters and read back canvas units
 * (worldRect) or output pixels (screenRect). Rectangles are read straight after the setters with
 * no frame between; only the tests that change the output size run one.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix::testing {
namespace {

// Keeps the fixture's output of 540 by 960 pixels, so the canvas is 1080 by 1920 units at scale
// 0.5 with its centre at (540, 960). The expected rectangles below rest on these numbers.
class LayoutTest : public UiTest {};

TEST_F(LayoutTest, CanvasScalesThePortraitReferenceToTheOutput) {
    struct Case {
        Vector2 output;
        float scale;
        Vector2 units;
    };
    // The scale is the smaller of width / 1080 and height / 1920, and the canvas size is the
    // output divided by it: 1080 by 960 gives min(1, 0.5) = 0.5, so 2160 by 1920 units.
    const Case cases[] = {
        {{540.0f, 960.0f}, 0.5f, {1080.0f, 1920.0f}},
        {{1080.0f, 1920.0f}, 1.0f, {1080.0f, 1920.0f}},
        {{2160.0f, 3840.0f}, 2.0f, {1080.0f, 1920.0f}},
        // Wider than the reference: the height decides, the canvas grows sideways.
        {{1080.0f, 960.0f}, 0.5f, {2160.0f, 1920.0f}},
        // Taller: the width decides.
        {{540.0f, 1920.0f}, 0.5f, {1080.0f, 3840.0f}},
    };
    for (const Case& c : cases) {
        mDraw->setOutputSize(c.output);
        Frames(1);
        EXPECT_FLOAT_EQ(mCanvas->scaleFactor(), c.scale) << c.output.x << "x" << c.output.y;
        EXPECT_FLOAT_EQ(mCanvas->size().x, c.units.x);
        EXPECT_FLOAT_EQ(mCanvas->size().y, c.units.y);
    }
}

TEST_F(LayoutTest, UnusableOutputSizeKeepsTheLastLayout) {
    // A zero size would give a scale of 0 and nothing to divide by, so the values from the
    // fixture's output have to stay.
    mDraw->setOutputSize({0.0f, 0.0f});
    Frames(1);
    EXPECT_FLOAT_EQ(mCanvas->scaleFactor(), 0.5f);
    EXPECT_FLOAT_EQ(mCanvas->outputSize().x, 540.0f);
}

TEST_F(LayoutTest, AnchorsPivotAndPositionPlaceTheRectangle) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect world;  // canvas units, origin bottom left
    };
    // The lower left corner is the anchor point plus the position, less pivot times size: for the
    // top-right case 1080 - 10 - 200 = 870 and 1920 - 10 - 100 = 1810. Where the anchors differ,
    // the size is their span plus sizeDelta, so the stretched case is 1080 - 40 = 1040 wide.
    const Case cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {490, 935, 100, 50}},
        {"bottom-left pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {10, 20},
         {100, 50},
         {550, 980, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {870, 1810, 200, 100}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -100},
         {20, 50, 1040, 1820}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 120}, {0, 30, 1080, 120}},
    };
    for (const Case& c : cases) {
        RectTransform& rect = Element(c.name);
        rect.SetAnchors(c.anchorMin, c.anchorMax);
        rect.setPivot(c.pivot);
        rect.setAnchoredPosition(c.position);
        rect.setSizeDelta(c.sizeDelta);
        // ExpectRect's failures point at lines inside the helper; the trace tells which case was
        // running.
        SCOPED_TRACE(c.name);
        ExpectRect(rect.worldRect(), c.world);
        // Output pixels are canvas units times the scale factor.
        ExpectRect(rect.screenRect(), {c.world.x * 0.5f, c.world.y * 0.5f, c.world.width * 0.5f,
                                       c.world.height * 0.5f});
    }
}

TEST_F(LayoutTest, ChildrenLayOutInTheirParentsRectangle) {
    RectTransform& panel = Element("Panel", nullptr, {100, 0}, {400, 200});
    RectTransform& child = Element("Child", &panel.gameObject(), {0, 0}, {50, 50}, {0, 1}, {0, 1});
    // Panel spans x 440..840, y 860..1060; the child hangs from its top-left corner.
    ExpectRect(child.worldRect(), {440, 1010, 50, 50});
    // rect() is measured from the child's own pivot, here its top-left corner, so the body lies
    // below zero.
    ExpectRect(child.rect(), {0, -50, 50, 50});

    child.setSize({80, 20});
    // The anchors meet in one point, so the parent adds nothing and the delta is the whole size.
    EXPECT_EQ(child.sizeDelta(), Vector2(80, 20));
    child.SetAnchors({0, 0}, {1, 1});
    child.setSize({300, 100});  // stretched: size is the parent's plus the delta
    // The parent is 400 by 200, so the deltas are 300 - 400 and 100 - 200.
    EXPECT_EQ(child.sizeDelta(), Vector2(-100, -100));
    EXPECT_NEAR(child.size().x, 300.0f, 1e-3f);
}

TEST_F(LayoutTest, ScaleAndRotationApplyAboutThePivotAndToChildren) {
    RectTransform& panel = Element("Panel", nullptr, {0, 0}, {200, 100});
    RectTransform& child = Element("Child", &panel.gameObject(), {50, 0}, {20, 20});
    panel.setLocalScale(2.0f);
    // The panel grows about its centre (540, 960); the child's offset doubles with it.
    ExpectRect(panel.worldRect(), {340, 860, 400, 200});
    // The child's centre is at 540 + 50 * 2 = 640 and its side is 20 * 2 = 40, which puts the left
    // edge at 620.
    ExpectRect(child.worldRect(), {620, 940, 40, 40});

    panel.setLocalScale(1.0f);
    panel.setRotation(90.0f);  // counter-clockwise: the child's offset turns to point up
    ExpectRect(panel.worldRect(), {490, 860, 100, 200});
    ExpectRect(child.worldRect(), {530, 1000, 20, 20});
    // (540, 1010) is the child's centre after the turn; (590, 960) is where it was before, which
    // must no longer hit.
    EXPECT_TRUE(child.ContainsScreenPoint(mCanvas->CanvasToScreen({540, 1010})));
    EXPECT_FALSE(child.ContainsScreenPoint(mCanvas->CanvasToScreen({590, 960})));
}

TEST_F(LayoutTest, ReparentingKeepsLocalValues) {
    RectTransform& left = Element("Left", nullptr, {-300, 0}, {200, 200});
    // The two parents differ in centre and size, so a value converted on the move would show. The
    // child's pivot goes from x 250 under Left to 850 under Right, which is 425 pixels.
    RectTransform& right = Element("Right", nullptr, {300, 0}, {400, 400});
    RectTransform& child = Element("Child", &left.gameObject(), {10, 20}, {30, 40});
    child.setLocalScale(1.5f);
    child.setRotation(15.0f);

    child.SetParent(&right);
    EXPECT_EQ(child.gameObject().parent(), &right.gameObject());
    EXPECT_EQ(child.anchoredPosition(), Vector2(10, 20));
    EXPECT_EQ(child.sizeDelta(), Vector2(30, 40));
    EXPECT_EQ(child.localScale(), Vector2(1.5f, 1.5f));
    EXPECT_EQ(child.rotation(), 15.0f);
    // So it now sits relative to the new parent.
    EXPECT_NEAR(child.screenPosition().x, (840.0f + 10.0f) * 0.5f, 1e-3f);
    EXPECT_EQ(child.canvas(), mCanvas);
}

TEST_F(LayoutTest, SiblingOrderFollowsTheObject) {
    RectTransform& a = Element("A");
    RectTransform& b = Element("B");
    RectTransform& c = Element("C");
    EXPECT_EQ(a.siblingIndex(), 0u);
    EXPECT_EQ(c.siblingIndex(), 2u);
    // The order goes from A B C to C A B, and with A moved last to C B A.
    c.SetAsFirstSibling();
    EXPECT_EQ(c.siblingIndex(), 0u);
    EXPECT_EQ(a.siblingIndex(), 1u);
    a.SetAsLastSibling();
    EXPECT_EQ(b.siblingIndex(), 1u);
    EXPECT_EQ(a.siblingIndex(), 2u);
}

TEST_F(LayoutTest, ElementsOutsideACanvasLieAtTheOrigin) {
    // Made directly, because Element puts an object without a parent under the canvas.
    GameObject& loose = mEngine.CreateObject("Loose");
    auto& rect = loose.AddComponent<RectTransform>();
    rect.setSizeDelta({10, 10});
    EXPECT_EQ(rect.canvas(), nullptr);
    // With no canvas there is no scale factor, so 10 units stay 10 pixels, centred on (0, 0) by
    // the default pivot.
    ExpectRect(rect.screenRect(), {-5, -5, 10, 10});
}

}  // namespace
}  // namespace vorlix::testing
