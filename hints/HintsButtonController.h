#pragma once

#include "hints/HintsModel.h"
#include "platform/engine/Mediator.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "ui/Toggle.h"

namespace vorlix {

// Sits on the hints button: a press switches the hints on or off, and the button is drawn
// and pressable only on levels that have a solution. It alone sets the toggle's state.
class HintsButtonController : public Mediator<Toggle> {
public:
    HintsButtonController() = default;
    HintsButtonController(const HintsButtonController& other) : Mediator<Toggle>(other) {}

    // Bound to the press of the button on the same object.
    void ToggleHints();
    // Handler of the model's OnVisible.
    void OnVisible(bool isVisible);

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void SetHintsVisible(bool visible);
    void Refresh();

    Ref<Button> mButton;
    Ref<Image> mImage;
    Ref<HintsModel> mHintsModel;
    bool mSubscribed = false;
};

}  // namespace vorlix
