/*
 * Holds a label's settings and the objects made from them. The ids, the case and the Android
 * choice are read only in the start step, so they must be set before it, while the underline's
 * range is read every frame and may change later. The underline flag counts both times: at start
 * it decides whether the line is created, afterwards whether it is still updated.
 */
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix {

enum class TextCaseType { Unchange = 0, Uppercase = 1, Lowercase = 2 };

// A translated label: when it starts it shows the English label table's text for its id, in
// the chosen case, and it can draw its own underline below a stretch of characters, placed
// from the text's layout every frame.
class DynamicText final : public Component {
public:
    // Stands for "to the end of the text": an end past the last character is cut back to it when
    // the line is placed.
    static constexpr int DEFAULT_UNDERLINE_END = 1000;
    // A line height of 60 gives an underline 2 thick.
    static constexpr float UNDERLINE_THICKNESS = 30.0f;  // the line is the line height / this

    DynamicText() = default;
    explicit DynamicText(std::string textIdDefault, TextCaseType caseType = TextCaseType::Unchange)
        : mTextIdDefault(std::move(textIdDefault)), mCaseType(caseType) {}

    // The text as Localize returned it, before the case change; empty until the start step has
    // found a Text.
    const std::string& textContent() const { return mTextContent; }
    TextCaseType caseType() const { return mCaseType; }
    void setCaseType(TextCaseType caseType) { mCaseType = caseType; }
    bool underline() const { return mUnderline; }
    // Turning it off after the start stops the updates but leaves the line where it was.
    void setUnderline(bool underline) { mUnderline = underline; }
    bool OsSensitive() const { return mOsSensitive; }
    void setOsSensitive(bool osSensitive) { mOsSensitive = osSensitive; }
    const std::string& textIdDefault() const { return mTextIdDefault; }
    void setTextIdDefault(std::string id) { mTextIdDefault = std::move(id); }
    const std::string& textIdAndroid() const { return mTextIdAndroid; }
    void setTextIdAndroid(std::string id) { mTextIdAndroid = std::move(id); }
    const std::string& textIdIOS() const { return mTextIdIOS; }
    void setTextIdIOS(std::string id) { mTextIdIOS = std::move(id); }
    int underlineStart() const { return mUnderlineStart; }
    void setUnderlineStart(int index) { mUnderlineStart = index; }
    int underlineEnd() const { return mUnderlineEnd; }
    // The line is placed only while 0 <= start < end; otherwise it keeps its last place.
    void setUnderlineEnd(int index) { mUnderlineEnd = index; }

    Text* text() const { return mText.get(); }
    RectTransform* lineRectangle() const { return mLineRect.get(); }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void SetText();
    void SetUnderline();
    void UpdateUnderline();

    std::string mTextIdDefault;
    std::string mTextIdAndroid;
    std::string mTextIdIOS;
    std::string mTextContent;
    TextCaseType mCaseType = TextCaseType::Unchange;
    bool mUnderline = false;
    bool mOsSensitive = false;
    int mUnderlineStart = 0;
    int mUnderlineEnd = DEFAULT_UNDERLINE_END;
    Ref<Text> mText;
    Ref<RectTransform> mTextRect;
    Ref<GameObject> mLineObject;
    Ref<Image> mLineImage;
    Ref<RectTransform> mLineRect;
};

}  // namespace vorlix
