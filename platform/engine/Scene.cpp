/*
 * Creates a scene's objects and templates through the engine and destroys them in a set order.
 */
#include "platform/engine/Scene.h"

#include "platform/engine/Engine.h"

namespace vorlix {

Scene::~Scene() {
    // Implicit member destruction would run in reverse and empty mTemplates first.
    mRoots.clear();
    mTemplates.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    // A parent's own scene takes precedence over this one.
    return mEngine.AddObject(std::move(name), parent, parent != nullptr ? parent->scene() : *this);
}

GameObject& Scene::CreateTemplate(std::string name) {
    mTemplates.push_back(mEngine.NewObject(std::move(name), *this, true));
    return *mTemplates.back();
}

}  // namespace vorlix
