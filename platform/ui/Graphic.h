#pragma once

#include "platform/engine/Component.h"
#include "platform/base/Color.h"
#include "platform/ui/UiDrawContext.h"
#include "platform/ui/UiFrame.h"
#include "platform/ui/UiLink.h"

namespace vorlix {

class Button;
class RectTransform;

// Something the canvas draws over its object's rectangle: an image or a text. It has a
// colour, a renderer alpha that multiplies the colour's alpha without changing the colour
// (the alpha of a button's own graphic), and a switch for hit-testing: only graphics that
// are raycast targets catch the pointer. One graphic per object.
class Graphic : public Component {
public:
    const Color& color() const { return mColor; }
    void setColor(const Color& color) { mColor = color; }
    // Replaces the colour's alpha, keeping red, green and blue.
    void setColorAlpha(float alpha) { mColor.a = alpha; }
    float rendererAlpha() const { return mRendererAlpha; }
    void setRendererAlpha(float alpha) { mRendererAlpha = alpha; }
    bool raycastTarget() const { return mRaycastTarget; }
    void setRaycastTarget(bool on) { mRaycastTarget = on; }

    RectTransform* rectTransform() const { return mRect.get(); }

    // The colour drawn before group alpha: the colour, a button's state tint and the renderer
    // alpha. `groupsInteractable` is whether the groups above allow interaction.
    Color DrawColor(bool groupsInteractable) const;

    // Adds the graphic's commands for `frame`; `color` is DrawColor with group alpha applied.
    virtual void AddDrawCommands(UiDrawContext& context, const UiFrame& frame,
                                 const Color& color) = 0;

protected:
    Graphic() = default;
    explicit Graphic(bool raycastTarget) : mRaycastTarget(raycastTarget) {}

    void OnCreated() override;
    void OnDestroyed() override;

private:
    friend class Button;
    friend class RectTransform;

    Color mColor = Color::White();
    float mRendererAlpha = 1.0f;
    bool mRaycastTarget = true;
    UiLink<RectTransform> mRect;
    UiLink<Button> mTintedBy;
};

}  // namespace vorlix
