#pragma once

#include "platform/engine/Component.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transient.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace vorlix {

// A two-state button: the image on its object shows onImage or offImage, and every change of
// state raises OnToggle. With toggleOnClick a click of the button on the same object flips it;
// a controller that drives the state itself turns that off.
class Toggle : public Component {
public:
    Toggle() = default;
    Toggle(const Toggle& other);

    bool On() const { return mOn; }
    // Shows the matching sprite and raises OnToggle only when the state really changes.
    void setOn(bool on);

    bool toggleOnClick() const { return mToggleOnClick; }
    void setToggleOnClick(bool toggleOnClick);

    Sprite onImage() const { return mOnImage; }
    void setOnImage(Sprite sprite);
    Sprite offImage() const { return mOffImage; }
    void setOffImage(Sprite sprite);

    Transient<Event<Toggle&>> OnToggle;

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    void OnClick();
    void ShowState();
    void Listen(bool listen);

    bool mOn = true;
    bool mToggleOnClick = true;
    Sprite mOnImage = Sprite::None;
    Sprite mOffImage = Sprite::None;
    Ref<Button> mButton;
    Ref<Image> mImage;
    bool mListening = false;
};

}  // namespace vorlix
