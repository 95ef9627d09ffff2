#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Tracked.h"

namespace vorlix {

class Engine;
class Scene;

// An object of a scene: a name, an activity switch, a parent and children, and the
// components it owns. Objects are made through a Scene (while it is built), the Engine (at
// run time) or by copying a template, never directly. A template is an object kept outside
// the live hierarchy: its components are never created, started or found, and it exists to
// be copied.
class GameObject final : public Tracked {
public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return mName; }
    void setName(std::string name) { mName = std::move(name); }
    Engine& engine() const { return *mEngine; }
    Scene& scene() const { return *mScene; }
    bool isTemplate() const { return mIsTemplate; }

    bool activeSelf() const { return mActiveSelf; }
    // Active itself, with every ancestor active, in a loaded scene (never for templates).
    bool activeInHierarchy() const { return mActiveInHierarchy; }
    void SetActive(bool active);

    GameObject* parent() const { return mParent; }
    // Moves the object under `parent` (none: to the root of its scene), keeping its local
    // values; it goes last among its new siblings.
    void SetParent(GameObject* parent);
    std::size_t childCount() const { return mChildren.size(); }
    GameObject& child(std::size_t index) const { return *mChildren[index]; }
    // Room for `count` children, for an object whose children come and go (a pool's idle
    // copies, a board's cells) and that should not allocate when they do.
    void ReserveChildren(std::size_t count) { mChildren.reserve(count); }
    GameObject& CreateChild(std::string name);
    // A child by name, or a path of names below this object ("Panel/Title").
    GameObject* FindChild(std::string_view path) const;
    // True when `ancestor` is this object or one of its ancestors.
    bool IsInside(const GameObject& ancestor) const;

    // Position among its siblings (or among the roots of its scene); drawing follows it.
    std::size_t siblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Adds a component constructed from `args`. Outside a scene build it is created (and
    // activated, when its object is active) before this returns.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // This object first, then its descendants depth first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const;
    std::size_t componentCount() const { return mComponents.size(); }
    Component& component(std::size_t index) const { return *mComponents[index]; }

    // Whether the object (with its whole tree) is kept when another scene is loaded. Marking
    // a child keeps its root's tree.
    bool survivesSceneLoad() const;
    void setSurvivesSceneLoad(bool survives);

    // Destroy() was asked for and has not yet taken effect.
    bool destroyPending() const { return mDestroyRequested; }
    bool beingDestroyed() const { return mDestroying; }

private:
    friend class Engine;
    friend class Scene;
    friend class Component;

    GameObject(Engine& engine, Scene& scene, std::string name, bool isTemplate);

    Component& AttachComponent(std::unique_ptr<Component> component,
                               const detail::ComponentType& type);
    bool ComputeActiveInHierarchy() const;
    void UpdateActiveInHierarchy();
    void MoveToScene(Scene& scene);
    std::vector<std::unique_ptr<GameObject>>& Siblings() const;

    template <typename T>
    T* FindInChildren(bool includeInactive) const;

    std::string mName;
    Engine* mEngine;
    Scene* mScene;
    GameObject* mParent = nullptr;
    std::vector<std::unique_ptr<Component>> mComponents;
    std::vector<std::unique_ptr<GameObject>> mChildren;
    bool mIsTemplate;
    bool mActiveSelf = true;
    bool mActiveInHierarchy = false;
    bool mDestroyRequested = false;
    bool mDestroying = false;
};

template <typename T, typename... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *component;
    AttachComponent(std::move(component), detail::ComponentTypeOf<T>());
    return result;
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& component : mComponents) {
        if (auto* match = dynamic_cast<T*>(component.get())) {
            return match;
        }
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> result;
    for (const auto& component : mComponents) {
        if (auto* match = dynamic_cast<T*>(component.get())) {
            result.push_back(match);
        }
    }
    return result;
}

template <typename T>
T* GameObject::FindInChildren(bool includeInactive) const {
    if (!includeInactive && !mActiveInHierarchy && !mIsTemplate) {
        return nullptr;
    }
    if (T* match = GetComponent<T>()) {
        return match;
    }
    for (const auto& child : mChildren) {
        if (T* match = child->template FindInChildren<T>(includeInactive)) {
            return match;
        }
    }
    return nullptr;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    return FindInChildren<T>(includeInactive);
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* object = this; object != nullptr; object = object->mParent) {
        if (T* match = object->GetComponent<T>()) {
            return match;
        }
    }
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    return mObject->GetComponent<T>();
}

}  // namespace vorlix
