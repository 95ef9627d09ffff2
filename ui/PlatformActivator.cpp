/*
 * Destroys its own object on creation when its platform is iOS.
 */
#include "ui/PlatformActivator.h"

#include "platform/engine/Engine.h"

namespace vorlix {

void PlatformActivator::OnCreated() {
    if (mPlatform == Platform::ios) {
        engine().Destroy(gameObject());
    }
}

}  // namespace vorlix
