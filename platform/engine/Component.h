#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/TaskScheduler.h"
#include "platform/engine/Tracked.h"
#include "platform/engine/TypeName.h"

namespace vorlix {

class Component;
class Engine;
class GameObject;
class Time;

namespace detail {

// What the engine knows of a component type: its names and how to copy one.
struct ComponentType {
    std::string qualifiedName;
    std::string name;
    std::unique_ptr<Component> (*clone)(const Component&);  // none when not copyable
    std::unique_ptr<Component> (*create)();                 // none when not default-constructible
};

template <typename T>
const ComponentType& ComponentTypeOf() {
    static const ComponentType type{
        QualifiedTypeName<T>(), TypeName<T>(),
        []() -> std::unique_ptr<Component> (*)(const Component&) {
            if constexpr (std::is_copy_constructible_v<T>) {
                return [](const Component& original) -> std::unique_ptr<Component> {
                    return std::make_unique<T>(static_cast<const T&>(original));
                };
            } else {
                return nullptr;
            }
        }(),
        []() -> std::unique_ptr<Component> (*)() {
            if constexpr (std::is_default_constructible_v<T>) {
                return []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
            } else {
                return nullptr;
            }
        }()};
    return type;
}

}  // namespace detail

// Base of everything attached to a game object. Override the hooks you need:
//
//   OnCreated      once, when the component's scene is loaded (after the whole scene has been
//                  built) or, for components made at run time, as soon as its object is made;
//   OnActivated    each time it becomes active: created, enabled and its object active in
//                  the hierarchy (so also right after creation);
//   OnDeactivated  each time it stops being active (also at destruction);
//   OnStart        once, before its first OnFrame (frame step 2);
//   OnFrame        every frame while active (frame step 3);
//   OnDestroyed    once, when the engine destroys it (after OnDeactivated).
//
// A component is copied with its copy constructor when a template is copied: the values a
// scene set are carried over, Refs into the template are pointed at the copy's parts, and
// members wrapped in Transient<> start afresh. A component with a member that only looks
// copyable (std::vector<std::unique_ptr<X>>) wraps it in Transient<> or deletes its own copy
// constructor; one that cannot be copied is default-constructed in a copy, with an error logged.
class Component : public Tracked {
public:
    virtual ~Component();
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *mObject; }
    Engine& engine() const;
    const Time& time() const;

    // The component's own switch, apart from its object's activity.
    bool enabled() const { return mEnabled; }
    void setEnabled(bool enabled);
    // Created, enabled, and its object active in the hierarchy: it gets frames.
    bool isActiveAndEnabled() const { return mActive; }
    bool created() const { return mCreated; }
    bool started() const { return mStarted; }
    // Destroy() was asked for and has not yet taken effect.
    bool destroyPending() const { return mDestroyRequested; }

    const std::string& typeName() const { return mType->name; }
    const std::string& qualifiedTypeName() const { return mType->qualifiedName; }

    // The first component of type T (or a subclass) on the same object.
    template <typename T>
    T* GetComponent() const;

    // Starts a frame-sliced task on this component; its first step runs before this returns.
    // Not started (an empty handle, with a warning) when the object is not active.
    TaskHandle StartTask(Task task);
    // Ends every task of this component where it waits.
    void StopAllTasks();
    // Calls `function` after `seconds` of game time (frame step 4), unless this component has
    // been destroyed by then.
    TimerHandle CallAfter(double seconds, std::function<void()> function);

protected:
    Component() = default;
    // A copy of a template's component: the values, not the engine state.
    Component(const Component& other);

    virtual void OnCreated() {}
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnDestroyed() {}
    // The object (not an ancestor) moved to another parent; local values stay as they were.
    virtual void OnParentChanged() {}

private:
    friend class Engine;
    friend class GameObject;
    friend class detail::TaskScheduler;

    // Brings mActive in line with the truth, with the hooks that go with the change.
    void RefreshActive();

    GameObject* mObject = nullptr;
    const detail::ComponentType* mType = nullptr;
    detail::TaskRecord* mTasks = nullptr;
    std::size_t mFrameIndex = 0;
    bool mEnabled = true;
    bool mCreated = false;
    bool mActive = false;
    bool mStarted = false;
    bool mStartQueued = false;
    bool mPendingCreation = false;
    bool mDestroyRequested = false;
    bool mDestroying = false;
};

}  // namespace vorlix

#include "platform/engine/GameObject.h"
