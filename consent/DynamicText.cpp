/*
 * Fills a label from the translation tables once, at start, and keeps an underline fitted to it.
 * The start step finds the object's Text, creates the line if asked to, then fetches the string
 * and sets its case; the frame step only moves and resizes that line. Because the layout is read
 * again each frame, the line follows a text that is laid out differently later.
 */
#include "consent/DynamicText.h"

#include <cmath>

#include "consent/GDPR.h"
#include "platform/engine/GameObject.h"
#include "platform/text/TextCase.h"
#include "platform/ui/Canvas.h"

namespace vorlix {

void DynamicText::OnStart() {
    SetText();
}

void DynamicText::SetText() {
    mText = GetComponent<Text>();
    if (!mText) {
        return;
    }
    if (mUnderline) {
        SetUnderline();
    }
    const std::string& id = mOsSensitive ? mTextIdAndroid : mTextIdDefault;
    // The label's present text goes in as the fallback, so an id the tables lack leaves that text,
    // still subject to the case below.
    mTextContent = GDPR::Localize(mText->text(), id);
    // The label table is English: English case rules.
    switch (mCaseType) {
        case TextCaseType::Unchange:
            mText->setText(mTextContent);
            break;
        case TextCaseType::Uppercase:
            mText->setText(TextCase::Upper(mTextContent, GDPR::ENGLISH_TABLE));
            break;
        case TextCaseType::Lowercase:
            mText->setText(TextCase::Lower(mTextContent, GDPR::ENGLISH_TABLE));
            break;
    }
}

void DynamicText::SetUnderline() {
    mTextRect = mText->rectTransform();
    if (!mTextRect) {
        return;
    }
    GameObject& line = gameObject().CreateChild("Underline");
    mLineObject = &line;
    mLineRect = &line.AddComponent<RectTransform>();
    mLineImage = &line.AddComponent<Image>(Sprite::None, mText->color());
    // The line takes no presses, leaving them to what lies beneath it.
    mLineImage->setRaycastTarget(false);
    const Vector2 pivot = mTextRect->pivot();
    mLineRect->SetAnchors(pivot, pivot);
}

void DynamicText::OnFrame() {
    if (mUnderline) {
        UpdateUnderline();
    }
}

void DynamicText::UpdateUnderline() {
    if (!mText || !mLineRect) {
        return;
    }
    if (mUnderlineStart >= mUnderlineEnd || mUnderlineStart < 0 || mUnderlineEnd < 0) {
        return;
    }
    const TextLayout& layout = mText->layout();
    const int count = static_cast<int>(layout.characters.size());
    if (count == 0) {
        return;
    }
    // With 12 characters laid out, the default end of 1000 becomes 11.
    if (mUnderlineEnd >= count) {
        mUnderlineEnd = count - 1;
    }
    if (layout.lines.empty()) {
        return;
    }
    const float h = layout.lines.front().height;
    const Canvas* canvas = mTextRect ? mTextRect->canvas() : nullptr;
    const float s = canvas != nullptr ? canvas->scaleFactor() : 1.0f;
    const Vector2 start = mText->CursorPosition(static_cast<std::size_t>(mUnderlineStart));
    const Vector2 end = mText->CursorPosition(static_cast<std::size_t>(mUnderlineEnd));
    // Cursor positions are divided by the canvas scale: x from 100 to 300 at scale 2 gives centre
    // 100 and width 100.
    mLineRect->setAnchoredPosition({(start.x + end.x) / 2.0f / s, (start.y - h) / s});
    mLineRect->setSizeDelta({std::abs(start.x - end.x) / s, h / UNDERLINE_THICKNESS});
}

}  // namespace vorlix
