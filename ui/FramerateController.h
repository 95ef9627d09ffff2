#pragma once

#include "platform/engine/Component.h"

namespace vorlix {

// Asks the device for 60 frames per second when the scene is built.
class FramerateController : public Component {
public:
    static constexpr int TARGET_FRAME_RATE = 60;

protected:
    void OnCreated() override;
};

}  // namespace vorlix
