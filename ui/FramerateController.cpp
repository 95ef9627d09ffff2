/*
 * Passes the target frame rate to the device system on creation; without a device it only logs a
 * warning.
 */
#include "ui/FramerateController.h"

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"

namespace vorlix {

void FramerateController::OnCreated() {
    if (Device* device = engine().GetSystem<Device>()) {
        device->setTargetFrameRate(TARGET_FRAME_RATE);
    } else {
        Log::Warning("FramerateController: no device to set the frame rate on");
    }
}

}  // namespace vorlix
