/*
 * Setters store a value and mark the cached layout stale only when it differs; Layout() then lays
 * out once, however many setters ran before it.
 */
#include "platform/text/TextBlock.h"

namespace vorlix {

void TextBlock::SetText(std::string_view text) {
    if (mText != text) {
        mText.assign(text);
        mDirty = true;
    }
}

void TextBlock::SetSettings(const TextSettings& settings) {
    Change(mSettings, settings);
}
void TextBlock::SetFont(FontId font) {
    Change(mSettings.font, font);
}
void TextBlock::SetFontSize(int pixelSize) {
    Change(mSettings.fontSize, pixelSize);
}
void TextBlock::SetAlignment(TextAnchor alignment) {
    Change(mSettings.alignment, alignment);
}
void TextBlock::SetLineSpacing(float lineSpacing) {
    Change(mSettings.lineSpacing, lineSpacing);
}
void TextBlock::SetWrap(bool wrap) {
    Change(mSettings.wrap, wrap);
}
void TextBlock::SetBalance(bool balance) {
    Change(mSettings.balance, balance);
}
void TextBlock::SetBoxSize(Vector2 box) {
    Change(mSettings.box, box);
}

// Either order of the sizes works, since the layouter sorts them: 40 and 12 still search 12 to 40.
void TextBlock::SetAutoSize(bool autoSize, int minSize, int maxSize) {
    Change(mSettings.autoSize, autoSize);
    Change(mSettings.minSize, minSize);
    Change(mSettings.maxSize, maxSize);
}

const TextLayout& TextBlock::Layout(TextMeasurer& measurer) {
    // Widths and faces come from the measurer, so another one, told by its address, also forces a
    // new layout.
    if (mDirty || mMeasuredBy != &measurer) {
        TextLayouter::Layout(mText, mSettings, measurer, mLayout);
        mMeasuredBy = &measurer;
        mDirty = false;
    }
    return mLayout;
}

}  // namespace vorlix
