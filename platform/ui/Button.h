#pragma once

#include "platform/engine/Component.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transient.h"
#include "platform/base/Color.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"

namespace vorlix {

// A push button over a graphic (its own graphic, by default the one on its object). It
// raises OnPress when the pointer goes down on it and OnClick when a press is released on
// it, only while interactable (its own switch and every canvas group above). Its look is a
// tint of its graphic: pressed darker, non-interactable greyed and faded. Its alpha is the
// renderer alpha of its graphic and leaves the graphic's colour alone.
class Button final : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
public:
    static constexpr Color NORMAL_TINT{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Color PRESSED_TINT{0.78f, 0.78f, 0.78f, 1.0f};
    static constexpr Color DISABLED_TINT{0.78f, 0.78f, 0.78f, 0.5f};

    Button() = default;

    bool interactable() const { return mInteractable; }
    void setInteractable(bool interactable);
    // Its own switch, the canvas groups above and its being active.
    bool IsInteractable() const;
    bool pressed() const { return mPressed; }

    Graphic* targetGraphic() const { return mTarget.get(); }
    void setTargetGraphic(Graphic* graphic);

    // The alpha of the button's graphic (its renderer alpha); 0 without a graphic.
    float alpha() const;
    void setAlpha(float alpha);

    // Whether its graphic catches the pointer.
    bool raycastTarget() const;
    void setRaycastTarget(bool on);

    // The tint of the current state; `groupsInteractable` as the groups above say.
    Color Tint(bool groupsInteractable) const;

    Transient<Event<>> OnClick;
    Transient<Event<>> OnPress;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnCreated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

private:
    void Link(Graphic* graphic);

    Ref<Graphic> mTarget;
    bool mInteractable = true;
    bool mPressed = false;
};

}  // namespace vorlix
