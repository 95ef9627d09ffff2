#pragma once

#include "platform/engine/Component.h"
#include "ui/Platform.h"

namespace vorlix {

// Removes, when the scene is built, an object (with its children) meant only for iOS.
class PlatformActivator : public Component {
public:
    PlatformActivator() = default;
    explicit PlatformActivator(Platform platform) : mPlatform(platform) {}

    Platform platform() const { return mPlatform; }
    void setPlatform(Platform platform) { mPlatform = platform; }

protected:
    void OnCreated() override;

private:
    Platform mPlatform = Platform::none;
};

}  // namespace vorlix
