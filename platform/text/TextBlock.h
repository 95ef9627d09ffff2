#pragma once

#include <string>
#include <string_view>

#include "platform/text/TextLayout.h"

namespace vorlix {

// A piece of text with its settings and its cached layout: what a text element hands to
// the renderer. Setters that do not change anything keep the layout, so setting the same
// values every frame costs nothing; the layout is redone on the next Layout() call after a
// change. The renderer draws each laid-out line from a cached texture.
class TextBlock {
public:
    const std::string& text() const { return mText; }
    void SetText(std::string_view text);

    const TextSettings& settings() const { return mSettings; }
    void SetSettings(const TextSettings& settings);
    void SetFont(FontId font);
    void SetFontSize(int pixelSize);
    void SetAlignment(TextAnchor alignment);
    void SetLineSpacing(float lineSpacing);
    void SetWrap(bool wrap);
    void SetBalance(bool balance);
    void SetAutoSize(bool autoSize, int minSize, int maxSize);
    void SetBoxSize(Vector2 box);

    // The layout for the current text and settings, measured by `measurer`; redone when
    // either changed since the last call.
    const TextLayout& Layout(TextMeasurer& measurer);
    bool dirty() const { return mDirty; }
    // The last layout made, whether or not it is current.
    const TextLayout& lastLayout() const { return mLayout; }

private:
    template <typename T>
    void Change(T& field, const T& value) {
        if (!(field == value)) {
            field = value;
            mDirty = true;
        }
    }

    std::string mText;
    TextSettings mSettings;
    TextLayout mLayout;
    const TextMeasurer* mMeasuredBy = nullptr;
    bool mDirty = true;
};

}  // namespace vorlix
