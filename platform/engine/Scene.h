#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"

namespace vorlix {

class Engine;

// A loaded scene: the root objects it owns and the templates its objects copy from. A scene
// builder receives the scene being loaded and fills it; no component is created before the
// builder returns.
class Scene {
public:
    Scene(Engine& engine, std::string name) : mEngine(engine), mName(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return mName; }
    Engine& engine() const { return mEngine; }

    // A new active object, at the root or under `parent`.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // A new template: never live, only copied (Engine::Instantiate). Children made under it
    // with CreateChild are templates too.
    GameObject& CreateTemplate(std::string name);

    std::size_t rootCount() const { return mRoots.size(); }
    GameObject& root(std::size_t index) const { return *mRoots[index]; }
    std::size_t templateCount() const { return mTemplates.size(); }
    GameObject& templateObject(std::size_t index) const { return *mTemplates[index]; }

private:
    friend class Engine;
    friend class GameObject;

    Engine& mEngine;
    std::string mName;
    std::vector<std::unique_ptr<GameObject>> mRoots;
    std::vector<std::unique_ptr<GameObject>> mTemplates;
};

}  // namespace vorlix
