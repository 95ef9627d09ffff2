#pragma once

#include "platform/render/FillCrop.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

namespace vorlix {

// A sprite (or a plain rectangle) tinted by its colour, stretched over its rectangle, and
// drawn partly by its fill amount: the part kept grows from the fill origin along the fill
// method's axis. Hit-testing uses the whole rectangle whatever the fill.
class Image : public Graphic {
public:
    Image() = default;
    explicit Image(Sprite sprite, const Color& color = Color::White()) : mSprite(sprite) {
        setColor(color);
    }

    Sprite sprite() const { return mSprite; }
    void setSprite(Sprite sprite) { mSprite = sprite; }
    float fillAmount() const { return mFillAmount; }
    // Clamped to [0, 1]; a value that is not a number counts as 0.
    void setFillAmount(float amount);
    FillMethod fillMethod() const { return mFillMethod; }
    void setFillMethod(FillMethod method) { mFillMethod = method; }
    FillOrigin fillOrigin() const { return mFillOrigin; }
    void setFillOrigin(FillOrigin origin) { mFillOrigin = origin; }

    void AddDrawCommands(UiDrawContext& context, const UiFrame& frame, const Color& color) override;

private:
    Sprite mSprite = Sprite::None;
    float mFillAmount = 1.0f;
    FillMethod mFillMethod = FillMethod::Horizontal;
    FillOrigin mFillOrigin = FillOrigin::Left;
};

}  // namespace vorlix
