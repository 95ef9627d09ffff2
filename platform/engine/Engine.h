#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/EngineSystem.h"
#include "platform/base/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/storage/PrefsStore.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TaskScheduler.h"
#include "platform/engine/Time.h"

namespace vorlix {

// The engine: scenes, objects and their components, the frame, tasks, the clock, systems and
// the preferences store. A backend calls RunFrame once per frame; nothing inside blocks.
//
// One frame, in this order:
//   1. systems' OnInput (input dispatch)
//   2. OnStart of components that became active and have not started
//   3. OnFrame of active components
//   4. tasks waiting for this frame or for a time that has come, then timed calls
//   5. systems' OnLayout, then OnDraw
//   6. tasks waiting for the end of the frame, then systems' OnEndOfFrame
//   7. destroys, then a requested scene load (with the destroys its creation asked for)
// then systems' OnFrameEnd and the write of changed preferences.
class Engine {
public:
    using SceneBuilder = std::function<void(Scene&)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine made last that still exists (what static accessors such as
    // SingletonBehaviour<T>::Instance() use); none when there is no engine.
    static Engine* Current();

    // --- Scenes ---
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Unloads the scene (objects marked to survive stay) and builds the named one. Asked for
    // during a frame or from inside an engine callback it happens at the end of the frame;
    // otherwise at once. False (with an error logged) for an unknown name.
    bool LoadScene(std::string_view name);
    bool sceneLoadPending() const { return !mPendingScene.empty(); }
    Scene& activeScene() const { return *mActiveScene; }
    // Holds the objects that survive scene loads.
    Scene& persistentScene() const { return *mPersistentScene; }
    // Raised after a scene has been loaded and its components created.
    Event<Scene&> OnSceneLoaded;

    // --- Objects ---
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    GameObject& CreateTemplate(std::string name);
    // Copies `original` with its children and components, under `parent` or at the root of
    // the active scene. Its components are created (and activated) before this returns.
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // The same, returning the copy's counterpart of `original`.
    template <typename T>
    T& Instantiate(const T& original, GameObject* parent = nullptr);
    // Destroys at the end of the frame (step 7): OnDeactivated and OnDestroyed run then.
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    // Search the loaded scenes (the active one, then the objects that survive loads), depth
    // first; templates are never found.
    GameObject* FindObject(std::string_view name, bool includeInactive = true) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = true) const;
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = true) const;

    // --- The frame ---
    // Runs one frame with the elapsed time measured on the clock (at most time().maxElapsed()).
    void RunFrame();
    // Runs one frame with the given elapsed game time.
    void RunFrame(double elapsed);
    FrameStep step() const { return mStep; }
    const Time& time() const { return mTime; }
    Time& time() { return mTime; }
    std::uint64_t frameCount() const { return mTime.frameCount(); }
    Clock& clock() const { return *mClock; }
    void setClock(std::unique_ptr<Clock> clock);

    // Calls `function` after `seconds` of game time (step 4).
    TimerHandle CallAfter(double seconds, std::function<void()> function);

    void RequestQuit() { mQuitRequested = true; }
    bool quitRequested() const { return mQuitRequested; }

    // --- Systems ---
    template <typename T>
    T& AddSystem(std::unique_ptr<T> system, int order = 0);
    void RemoveSystem(EngineSystem& system);
    template <typename T>
    T* GetSystem() const;

    // --- Preferences ---
    // Memory-only until OpenPrefs; changes of a frame are written together at its end.
    PrefsStore& prefs() const { return *mPrefs; }
    void OpenPrefs(const std::filesystem::path& dataDir);
    void setPrefs(std::unique_ptr<PrefsStore> prefs);

    // Holds back the creation of components made while it lives, as a scene build does, and
    // creates them all when the outermost batch ends. Not to be held across frames.
    class CreationBatch {
    public:
        explicit CreationBatch(Engine& engine);
        ~CreationBatch();
        CreationBatch(const CreationBatch&) = delete;
        CreationBatch& operator=(const CreationBatch&) = delete;

    private:
        Engine& mEngine;
    };

    detail::TaskScheduler& scheduler() { return mScheduler; }

private:
    friend class Component;
    friend class GameObject;
    friend class Scene;

    struct SystemEntry {
        std::unique_ptr<EngineSystem> system;
        int order;
    };

    std::unique_ptr<GameObject> NewObject(std::string name, Scene& scene, bool isTemplate);
    GameObject& AddObject(std::string name, GameObject* parent, Scene& scene);
    std::unique_ptr<GameObject> CloneTree(const GameObject& original, Scene& scene, bool isTemplate,
                                          detail::CloneMap& map);
    GameObject& InstantiateImpl(const GameObject& original, GameObject* parent,
                                const Tracked* wanted, Tracked** counterpart);
    EngineSystem& AddSystemImpl(std::unique_ptr<EngineSystem> system, int order);
    void MergeSystems();

    // Component lifecycle.
    void OnComponentAttached(Component& component);
    void CreateNow(Component& component);
    void FlushCreation();
    void QueueStart(Component& component);
    void Call(Component& component, void (Component::*hook)(), const char* hookName);
    TaskHandle StartTask(Component& owner, Task task);

    // Frame steps.
    void RunStarts();
    void RunFrames();
    void RunCleanup();
    template <typename Hook>
    void ForEachSystem(Hook hook);

    // Destruction.
    void ProcessDestroys();
    void DestroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components);
    void DoLoadScene(const std::string& name);
    void UnloadScene(Scene& scene);
    void ForgetComponent(Component& component);
    void ForgetTree(GameObject& object);

    bool CanLoadNow() const;

    template <typename F>
    bool VisitObjects(const GameObject& object, bool includeInactive, F& visit) const;
    template <typename F>
    void VisitLoaded(bool includeInactive, F&& visit) const;

    Time mTime;
    std::unique_ptr<Clock> mClock;
    double mLastClock = 0.0;
    double mClockOrigin = 0.0;
    detail::TaskScheduler mScheduler;
    std::unique_ptr<PrefsStore> mPrefs;

    std::map<std::string, SceneBuilder, std::less<>> mBuilders;
    std::unique_ptr<Scene> mActiveScene;
    std::unique_ptr<Scene> mPersistentScene;
    std::string mPendingScene;

    std::vector<Component*> mFrameList;  // created components in creation order; holes nulled
    std::size_t mFrameHoles = 0;
    std::vector<Component*> mPendingCreation;
    std::vector<Ref<Component>> mStartQueue;
    std::vector<Ref<GameObject>> mDestroyObjects;
    std::vector<Ref<Component>> mDestroyComponents;
    std::vector<GameObject*> mActivationStack;  // scratch of GameObject::UpdateActiveInHierarchy

    std::vector<SystemEntry> mSystems;
    std::vector<SystemEntry> mPendingSystems;                    // added during a frame
    std::vector<std::unique_ptr<EngineSystem>> mRemovedSystems;  // removed during a frame

    FrameStep mStep = FrameStep::Idle;
    int mBuildDepth = 0;
    int mCallbackDepth = 0;
    bool mLoading = false;
    bool mShuttingDown = false;
    bool mQuitRequested = false;
};

template <typename T>
T& Engine::Instantiate(const T& original, GameObject* parent) {
    Tracked* counterpart = nullptr;
    const Component& asComponent = original;
    InstantiateImpl(asComponent.gameObject(), parent, &asComponent, &counterpart);
    return static_cast<T&>(static_cast<Component&>(*counterpart));
}

template <typename F>
bool Engine::VisitObjects(const GameObject& object, bool includeInactive, F& visit) const {
    if (object.beingDestroyed() || (!includeInactive && !object.activeInHierarchy())) {
        return true;
    }
    if (!visit(object)) {
        return false;
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        if (!VisitObjects(object.child(i), includeInactive, visit)) {
            return false;
        }
    }
    return true;
}

template <typename F>
void Engine::VisitLoaded(bool includeInactive, F&& visit) const {
    for (const Scene* scene : {mActiveScene.get(), mPersistentScene.get()}) {
        for (std::size_t i = 0; i < scene->rootCount(); ++i) {
            if (!VisitObjects(scene->root(i), includeInactive, visit)) {
                return;
            }
        }
    }
}

template <typename T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    T* found = nullptr;
    VisitLoaded(includeInactive, [&](const GameObject& object) {
        found = object.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <typename T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    VisitLoaded(includeInactive, [&](const GameObject& object) {
        for (std::size_t i = 0; i < object.componentCount(); ++i) {
            if (auto* match = dynamic_cast<T*>(&object.component(i))) {
                found.push_back(match);
            }
        }
        return true;
    });
    return found;
}

template <typename T>
T& Engine::AddSystem(std::unique_ptr<T> system, int order) {
    static_assert(std::is_base_of_v<EngineSystem, T>, "systems derive from EngineSystem");
    T& result = *system;
    result.OnAdded(*this);
    AddSystemImpl(std::move(system), order);
    return result;
}

template <typename T>
T* Engine::GetSystem() const {
    for (const auto& entry : mSystems) {
        if (auto* match = dynamic_cast<T*>(entry.system.get())) {
            return match;
        }
    }
    return nullptr;
}

// Destroys at the end of the frame.
inline void Destroy(GameObject& object) {
    object.engine().Destroy(object);
}
inline void Destroy(Component& component) {
    component.engine().Destroy(component);
}

}  // namespace vorlix
