#pragma once

#include "platform/Mediator.h"
#include "ui/Toggle.h"
#include "ui/UIView.h"

namespace vorlix {

// The handlers of the HUD's own controls, bound to them by the scene, and the sound toggle
// kept in step with the player's stored choice.
class UIController : public Mediator<UIView> {
public:
    // Bound to the share button's click.
    void Share();
    // Bound to the sound toggle's change.
    void Sound(Toggle& toggle);
    // Bound to the restart button's click.
    void Restart();

protected:
    void OnActivated() override;
};

}  // namespace vorlix
