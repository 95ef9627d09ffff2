// Translated labels on a canvas laid out with fixed advances (10 px a character at size 20).
#include <gtest/gtest.h>

#include <memory>

#include "consent/DynamicText.h"
#include "consent/GDPR.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"

namespace vorlix {
namespace {

// Builds one 600 x 100 label under a canvas, with Text and DynamicText on the same object. The
// translation table is static and outlives the fixture, so the destructor empties it before
// another test can read it.
class DynamicTextTest : public ::testing::Test {
protected:
    DynamicTextTest() {
        GDPR::translations = {{"en", {{"GREETING", "Hello world!"}}}};
        mEngine.AddSystem(std::make_unique<CanvasDrawSystem>());
        GameObject& canvas = mEngine.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        GameObject& label = mEngine.CreateObject("Label", &canvas);
        label.AddComponent<RectTransform>().setSizeDelta({600.0f, 100.0f});
        mText = &label.AddComponent<Text>("shown before", 20);
        mLabel = &label.AddComponent<DynamicText>("GREETING", TextCaseType::Uppercase);
    }
    ~DynamicTextTest() override { GDPR::translations = {}; }

    Engine mEngine;
    // Both point at components of the label object that mEngine holds, so they are borrowed and
    // must not be deleted here.
    Text* mText = nullptr;
    DynamicText* mLabel = nullptr;
};

TEST_F(DynamicTextTest, TheLabelShowsItsTranslationInTheChosenCase) {
    mEngine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(mText->text(), "HELLO WORLD!");
    EXPECT_EQ(mLabel->textContent(), "Hello world!") << "the translation keeps its own case";
}

TEST_F(DynamicTextTest, TheUnderlineClampsItsEndAndSpansTheCursorPositions) {
    mLabel->setCaseType(TextCaseType::Unchange);
    mLabel->setUnderline(true);
    mLabel->setUnderlineStart(2);
    mEngine.RunFrame(1.0 / 60.0);
    mEngine.RunFrame(1.0 / 60.0);
    // "Hello world!" has 12 characters, so the entries run from 0 to 11.
    ASSERT_EQ(mText->layout().characters.size(), 12u);
    EXPECT_EQ(mLabel->underlineEnd(), 11) << "1000 clamps to the last character entry";
    const RectTransform* line = mLabel->lineRectangle();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->gameObject().name(), "Underline");
    const float scale = line->canvas()->scaleFactor();
    const Vector2 start = mText->CursorPosition(2);
    const Vector2 end = mText->CursorPosition(11);
    // Characters 2 to 11 are nine advances of 10 px, which makes 90. Cursor positions come back
    // scaled, whereas the line's own size and position are in canvas units, hence the factor here
    // and the divisions below.
    EXPECT_FLOAT_EQ(end.x - start.x, 90.0f * scale);
    EXPECT_FLOAT_EQ(line->sizeDelta().x, 90.0f);
    EXPECT_FLOAT_EQ(line->anchoredPosition().x, (start.x + end.x) / 2.0f / scale);
    const float h = mText->layout().lines[0].height;
    // The line lies one line height below the cursor's y.
    EXPECT_FLOAT_EQ(line->anchoredPosition().y, (start.y - h) / scale);
    EXPECT_FLOAT_EQ(line->sizeDelta().y, h / 30.0f) << "not divided by the scale";
    EXPECT_EQ(line->anchorMin(), mText->rectTransform()->pivot());

    // A start past the end draws nothing new.
    mLabel->setUnderlineStart(11);
    // Start and end are now both 11, which leaves no span, so the rectangle keeps the 90 it had.
    mEngine.RunFrame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(line->sizeDelta().x, 90.0f);
}

}  // namespace
}  // namespace vorlix
