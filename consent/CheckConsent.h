#pragma once

#include "platform/engine/Component.h"

namespace vorlix {

// The start-up scene's one component: the consent scene on the first start, the gameplay
// scene on every later one, whatever the answer was.
class CheckConsent final : public Component {
public:
    static constexpr const char* CONSENT_SCENE = "Consent Screen Scene";
    static constexpr const char* GAMEPLAY_SCENE = "Gameplay";

protected:
    void OnStart() override;
};

}  // namespace vorlix
