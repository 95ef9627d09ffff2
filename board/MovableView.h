#pragma once

#include "core/Coords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/base/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

class MovableAnimator;

// A block on the board: its cell and its colour. MovableAnimator moves the picture.
class MovableView : public Component {
public:
    MovableView() = default;
    MovableView(const MovableView& other)
        : Component(other), mImage(other.mImage), mColor(other.mColor), mAlpha(other.mAlpha) {}

    void setImage(Image* image) { mImage = image; }

    // Places the block on its cell at once and stops any glide.
    void Initialize(Coords position);
    // The picture follows over the next frames.
    void Move(Coords position);

    const Color& color() const { return mColor; }
    // Keeps the current alpha.
    void setColor(const Color& color);
    float alpha() const { return mAlpha; }
    void setAlpha(float alpha);
    Coords position() const { return mPosition; }
    RectTransform* rectTransform();
    MovableAnimator* animator() const { return mAnimator.get(); }

protected:
    void OnCreated() override;

private:
    void ApplyColor();

    Ref<Image> mImage;
    Ref<RectTransform> mRectTransform;
    Ref<MovableAnimator> mAnimator;
    Coords mPosition;
    Color mColor = Color::White();
    float mAlpha = 1.0f;
};

}  // namespace vorlix
