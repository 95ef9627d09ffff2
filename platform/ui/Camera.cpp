/*
 * Keeps one process-wide list of the active cameras in the order they were activated, so that Main
 * returns an engine's earliest activated camera, or null without one.
 */
#include "platform/ui/Camera.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace vorlix {
namespace {

std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

}  // namespace

Camera* Camera::Main(const Engine& engine) {
    for (Camera* camera : Registry()) {
        if (&camera->engine() == &engine) {
            return camera;
        }
    }
    return nullptr;
}

void Camera::OnActivated() {
    Registry().push_back(this);
}

void Camera::OnDeactivated() {
    std::erase(Registry(), this);
}

}  // namespace vorlix
