#include "ui/Toggle.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace vorlix {

// The copy takes the state and sprites; the looked-up parts belong to the copy's own object.
Toggle::Toggle(const Toggle& other)
    : Component(other),
      mOn(other.mOn),
      mToggleOnClick(other.mToggleOnClick),
      mOnImage(other.mOnImage),
      mOffImage(other.mOffImage) {}

void Toggle::OnCreated() {
    mButton = GetComponent<Button>();
    mImage = GetComponent<Image>();
    Listen(mToggleOnClick);
    ShowState();
}

void Toggle::OnDestroyed() {
    Listen(false);
}

void Toggle::setOn(bool on) {
    if (on == mOn) {
        return;
    }
    mOn = on;
    ShowState();
    OnToggle.Raise(*this);
}

void Toggle::setToggleOnClick(bool toggleOnClick) {
    mToggleOnClick = toggleOnClick;
    if (created()) {
        Listen(toggleOnClick);
    }
}

void Toggle::setOnImage(Sprite sprite) {
    mOnImage = sprite;
    ShowState();
}

void Toggle::setOffImage(Sprite sprite) {
    mOffImage = sprite;
    ShowState();
}

void Toggle::OnClick() {
    setOn(!mOn);
}

void Toggle::ShowState() {
    // Without an image the state still changes and is announced; nothing is shown.
    if (Image* image = mImage.get()) {
        image->setSprite(mOn ? mOnImage : mOffImage);
    }
}

void Toggle::Listen(bool listen) {
    if (listen == mListening) {
        return;
    }
    Button* button = mButton.get();
    if (button == nullptr) {
        mListening = false;
        return;
    }
    if (listen) {
        button->OnClick.Add(this, &Toggle::OnClick);
    } else {
        button->OnClick.Remove(this, &Toggle::OnClick);
    }
    mListening = listen;
}

}  // namespace vorlix
