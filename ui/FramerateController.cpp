#include "ui/FramerateController.h"

#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace vorlix {

void FramerateController::OnCreated() {
    if (Device* device = engine().GetSystem<Device>()) {
        device->setTargetFrameRate(TARGET_FRAME_RATE);
    } else {
        Log::Warning("FramerateController: no device to set the frame rate on");
    }
}

}  // namespace vorlix
