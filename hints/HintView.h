#pragma once

#include "hints/HintState.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/base/Color.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// One arrow of the hint strip. The normal sprite must point right at rotation 0: the factory
// turns the arrow toward its move.
class HintView : public Component {
public:
    static constexpr float DEFAULT_DURATION = 0.15f;
    static constexpr float INACTIVE_ALPHA = 0.3f;
    static constexpr float ENLARGED_SCALE = 1.3f;

    HintView() = default;
    // A copy takes the template's settings; its rectangle and image are its own object's.
    HintView(const HintView& other);

    float duration() const { return mDuration; }
    void setDuration(float seconds) { mDuration = seconds; }
    const Color& incorrectColor() const { return mIncorrectColor; }
    void setIncorrectColor(const Color& color) { mIncorrectColor = color; }
    Sprite normalSprite() const { return mNormalSprite; }
    void setNormalSprite(Sprite sprite) { mNormalSprite = sprite; }
    Sprite incorrectSprite() const { return mIncorrectSprite; }
    void setIncorrectSprite(Sprite sprite) { mIncorrectSprite = sprite; }

    const Color& baseColor() const { return mBaseColor; }
    HintState currentState() const { return mCurrentState; }

    // Takes the level's colour and shows it at once.
    void Initialize(const Color& baseColor);
    // Colour and scale change over `duration` of game time unless `immediate` (or the arrow is
    // not active, or already in that state); the sprite changes at once.
    void Animate(HintState toState, bool immediate);

protected:
    void OnCreated() override;

private:
    void LookUp();
    Task AnimateState(Color targetColor, float targetScale);

    float mDuration = DEFAULT_DURATION;
    Color mIncorrectColor{1.0f, 0.0f, 0.0f, 1.0f};
    Sprite mNormalSprite = Sprite::Arrow;
    Sprite mIncorrectSprite = Sprite::Incorrect;
    Ref<RectTransform> mRectTransform;
    Ref<Image> mImage;
    Color mBaseColor = Color::White();
    HintState mCurrentState = HintState::Hidden;
};

}  // namespace vorlix
