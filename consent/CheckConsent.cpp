/*
 * Loads the first real scene, chosen by whether a consent answer is stored.
 */
#include "consent/CheckConsent.h"

#include "consent/ConsentScreen.h"
#include "platform/engine/Engine.h"

namespace vorlix {

void CheckConsent::OnStart() {
    engine().LoadScene(ConsentScreen::AskedForConsent() ? GAMEPLAY_SCENE : CONSENT_SCENE);
}

}  // namespace vorlix
