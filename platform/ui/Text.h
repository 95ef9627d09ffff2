#pragma once

#include <string>
#include <string_view>

#include "platform/text/Font.h"
#include "platform/text/TextAnchor.h"
#include "platform/text/TextBlock.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/Graphic.h"

namespace vorlix {

// A UTF-8 text set in its rectangle. Sizes are canvas units; the text is laid out in output
// pixels (the canvas scale factor applied) so it is drawn crisp, and laid out again only
// when its text, font, size, alignment, spacing or rectangle change. Scaling the element
// magnifies the laid-out text without laying it out again. Not a raycast target unless
// switched on.
class Text : public Graphic {
public:
    Text() : Graphic(false) {}
    explicit Text(std::string_view text, int fontSize = 32) : Graphic(false), mFontSize(fontSize) {
        mBlock.SetText(text);
    }

    const std::string& text() const { return mBlock.text(); }
    void setText(std::string_view text) { mBlock.SetText(text); }
    FontId font() const { return mFont; }
    void setFont(FontId font) { mFont = font; }
    int fontSize() const { return mFontSize; }
    void setFontSize(int size) { mFontSize = size; }
    TextAnchor alignment() const { return mAlignment; }
    void setAlignment(TextAnchor alignment) { mAlignment = alignment; }
    // Multiplies the font's line height.
    float lineSpacing() const { return mLineSpacing; }
    void setLineSpacing(float spacing) { mLineSpacing = spacing; }
    // Breaks lines where the language allows to stay within the rectangle's width.
    bool wrap() const { return mWrap; }
    void setWrap(bool wrap) { mWrap = wrap; }
    // Wrapped lines of even length (a caption), not as full as each can be.
    bool balance() const { return mBalance; }
    void setBalance(bool balance) { mBalance = balance; }
    // Shrinks the size, down to minSize, until the text fits its rectangle.
    bool autoSize() const { return mAutoSize; }
    void setAutoSize(bool autoSize) { mAutoSize = autoSize; }
    int minSize() const { return mMinSize; }
    void setMinSize(int size) { mMinSize = size; }

    // The layout as it is drawn now: character positions and lines in output pixels, y down
    // from the top-left corner of the text's rectangle (divide by the canvas scale factor
    // for canvas units). Lays out first when something changed.
    const TextLayout& layout();
    // The size in canvas units the layout used (after auto-size).
    float laidOutFontSize();
    // Where the laid-out character `index` starts (the cursor just before it, at the top of
    // its line), relative to the rectangle's pivot with y up, in output pixels: divided by
    // the canvas scale factor it is an anchored position for a child anchored at the pivot.
    // The pivot itself when there is no such character.
    Vector2 CursorPosition(std::size_t index);

    // Brings the text block up to date for a canvas scale and a rectangle size (canvas
    // units); the drawing system calls it every frame.
    TextBlock& Prepare(float canvasScale, Vector2 rectSize);
    TextBlock& block() { return mBlock; }

    void AddDrawCommands(UiDrawContext& context, const UiFrame& frame, const Color& color) override;

private:
    TextBlock mBlock;
    FontId mFont = FONT_REGULAR;
    int mFontSize = 32;
    TextAnchor mAlignment = TextAnchor::TopLeft;
    float mLineSpacing = 1.0f;
    bool mWrap = false;
    bool mBalance = false;
    bool mAutoSize = false;
    int mMinSize = 10;
    float mPreparedScale = 1.0f;
};

}  // namespace vorlix
