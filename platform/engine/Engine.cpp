/*
 * Runs the frames and owns what lives in them: scenes of object trees, systems, tasks and
 * preferences. RunFrame goes through fixed steps, and destroys, scene loads and system changes
 * asked for meanwhile are queued until its cleanup, so lists do not shift while they are walked.
 * New components are created at once or, while mBuildDepth is above zero, collected for
 * FlushCreation. Destruction runs in passes, with the hooks called before memory is freed. An
 * exception from a hook or system is logged and the frame goes on.
 */
#include "platform/engine/Engine.h"

#include <exception>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

// Engines alive, newest last (tests make several, one after another).
std::vector<Engine*>& LiveEngines() {
    // Allocated once and never freed, so an engine destroyed during static destruction still finds
    // the list.
    static auto* engines = new std::vector<Engine*>();
    return *engines;
}

// More rounds than this of callbacks that destroy or create again are cut short.
constexpr int MAX_ROUNDS = 16;

const char* const PERSISTENT_SCENE_NAME = "(survivors)";

}  // namespace

Engine::Engine()
    : mClock(std::make_unique<SteadyClock>()),
      mScheduler(mTime),
      mPrefs(std::make_unique<PrefsStore>()),
      mActiveScene(std::make_unique<Scene>(*this, "")),
      mPersistentScene(std::make_unique<Scene>(*this, PERSISTENT_SCENE_NAME)) {
    // One reading serves both, so real time starts at zero and the first frame is measured from
    // here.
    mClockOrigin = mLastClock = mClock->Now();
    mPrefs->setBatched(true);
    LiveEngines().push_back(this);
}

// Objects go first, while systems, scheduler and preferences still exist for their hooks. Hooks
// may create new roots, hence the rounds; what is left after the last one is freed with its scene,
// without hooks. Preferences are flushed after the systems are gone, so values stored by hooks or
// system destructors are written as well.
Engine::~Engine() {
    mShuttingDown = true;
    mPendingScene.clear();
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        objects.clear();
        for (Scene* scene : {mActiveScene.get(), mPersistentScene.get()}) {
            for (auto& root : scene->mRoots) {
                objects.push_back(root.get());
            }
        }
        if (objects.empty()) {
            break;
        }
        DestroyNow(objects, components);
    }
    mDestroyObjects.clear();
    mDestroyComponents.clear();
    mStartQueue.clear();
    mPendingCreation.clear();
    mActiveScene.reset();
    mPersistentScene.reset();
    // The list is sorted by ascending order, so popping from the back destroys a system while
    // those of lower order still exist.
    while (!mSystems.empty()) {
        mSystems.pop_back();
    }
    mPendingSystems.clear();
    mRemovedSystems.clear();
    mPrefs->Flush();
    auto& engines = LiveEngines();
    engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
}

Engine* Engine::Current() {
    auto& engines = LiveEngines();
    return engines.empty() ? nullptr : engines.back();
}

// --- Scenes ---

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    mBuilders[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const {
    return mBuilders.find(name) != mBuilders.end();
}

// A load frees the active scene, so it must not start while a frame step, a builder or a hook
// further up the call stack may still be using that scene's objects.
bool Engine::CanLoadNow() const {
    return mStep == FrameStep::Idle && mBuildDepth == 0 && mCallbackDepth == 0 && !mLoading &&
           !mShuttingDown;
}

// True means loaded or queued. Only one name can wait, so the latest request wins: asking for "A"
// and then "B" in one frame loads just "B". An unknown name is refused and leaves a waiting
// request as it was.
bool Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: there is no scene named \"" + std::string(name) + "\"");
        return false;
    }
    if (mShuttingDown) {
        return false;
    }
    if (!CanLoadNow()) {
        mPendingScene = std::string(name);
        return true;
    }
    DoLoadScene(std::string(name));
    // Takes the destroys that hooks asked for during the load, which would otherwise wait for the
    // next frame's cleanup.
    ProcessDestroys();
    return true;
}

void Engine::DoLoadScene(const std::string& name) {
    // A copy, so that registering this name again while the builder runs cannot replace the
    // function being executed. The name must be registered, which LoadScene checks before it loads
    // or queues.
    SceneBuilder builder = mBuilders.find(name)->second;
    // Set for the whole load, so a LoadScene from a destruction hook, the builder or an
    // OnSceneLoaded listener is queued instead of nesting inside this one.
    mLoading = true;
    UnloadScene(*mActiveScene);
    mActiveScene = std::make_unique<Scene>(*this, name);
    // Components the builder attaches are only collected while the depth is raised; FlushCreation
    // creates them once the scene stands. A builder that throws leaves a partial scene, which is
    // still created and announced.
    ++mBuildDepth;
    try {
        builder(*mActiveScene);
    } catch (const std::exception& exception) {
        Log::Error("Building scene \"" + name + "\" failed: " + exception.what());
    } catch (...) {
        Log::Error("Building scene \"" + name + "\" failed");
    }
    --mBuildDepth;
    FlushCreation();
    OnSceneLoaded.Raise(*mActiveScene);
    mLoading = false;
}

// Destroys the scene's roots with all hooks. OnDestroyed may add new roots, so it repeats until
// none are left or MAX_ROUNDS is reached.
void Engine::UnloadScene(Scene& scene) {
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    for (int round = 0; round < MAX_ROUNDS && !scene.mRoots.empty(); ++round) {
        objects.clear();
        for (auto& root : scene.mRoots) {
            if (!root->mDestroying) {
                objects.push_back(root.get());
            }
        }
        DestroyNow(objects, components);
    }
    // What callbacks made in the last round goes without them.
    for (auto& root : scene.mRoots) {
        // The frame list and the pending-creation list hold raw pointers, which must be dropped
        // before the roots are freed.
        ForgetTree(*root);
    }
    scene.mRoots.clear();
}

// --- Objects ---

std::unique_ptr<GameObject> Engine::NewObject(std::string name, Scene& scene, bool isTemplate) {
    return std::unique_ptr<GameObject>(new GameObject(*this, scene, std::move(name), isTemplate));
}

GameObject& Engine::AddObject(std::string name, GameObject* parent, Scene& scene) {
    // An object made under a template becomes part of that template.
    const bool isTemplate = parent != nullptr && parent->mIsTemplate;
    std::unique_ptr<GameObject> owned = NewObject(std::move(name), scene, isTemplate);
    GameObject& object = *owned;
    object.mParent = parent;
    if (parent != nullptr) {
        parent->mChildren.push_back(std::move(owned));
    } else {
        scene.mRoots.push_back(std::move(owned));
    }
    object.mActiveInHierarchy = object.ComputeActiveInHierarchy();
    return object;
}

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
    return AddObject(std::move(name), parent, parent != nullptr ? parent->scene() : *mActiveScene);
}

GameObject& Engine::CreateTemplate(std::string name) {
    return mActiveScene->CreateTemplate(std::move(name));
}

// Copies the tree depth first and records in `map` which copy stands for which original. The
// result has no parent and is in no scene list yet; InstantiateImpl attaches it. Components
// already being destroyed are left out.
std::unique_ptr<GameObject> Engine::CloneTree(const GameObject& original, Scene& scene,
                                              bool isTemplate, detail::CloneMap& map) {
    std::unique_ptr<GameObject> owned = NewObject(original.mName, scene, isTemplate);
    GameObject& copy = *owned;
    copy.mActiveSelf = original.mActiveSelf;
    map.Add(&original, &copy);
    for (const auto& component : original.mComponents) {
        const Component& source = *component;
        if (source.mDestroying) {
            continue;
        }
        const detail::ComponentType& type = *source.mType;
        std::unique_ptr<Component> clone;
        if (type.clone != nullptr) {
            clone = type.clone(source);
        } else if (type.create != nullptr) {
            Log::Error(type.name +
                       " cannot be copied (it has no copy constructor); the copy of \"" +
                       original.mName + "\" gets a default one");
            clone = type.create();
        } else {
            Log::Error(type.name + " cannot be copied; the copy of \"" + original.mName +
                       "\" goes without it");
            continue;
        }
        // Must come before the move in the next step, after which `clone` is null.
        map.Add(&source, clone.get());
        copy.AttachComponent(std::move(clone), type);
    }
    for (const auto& child : original.mChildren) {
        std::unique_ptr<GameObject> childCopy = CloneTree(*child, scene, isTemplate, map);
        childCopy->mParent = &copy;
        copy.mChildren.push_back(std::move(childCopy));
    }
    return owned;
}

GameObject& Engine::InstantiateImpl(const GameObject& original, GameObject* parent,
                                    const Tracked* wanted, Tracked** counterpart) {
    GameObject* result = nullptr;
    {
        // Holds back the hooks of the new components until this block ends, so OnCreated sees a
        // tree that is attached, has its references redirected and knows its activity. Inside an
        // outer batch or a scene build they wait for that to end.
        CreationBatch batch(*this);
        Scene& scene = parent != nullptr ? parent->scene() : *mActiveScene;
        const bool isTemplate = parent != nullptr && parent->mIsTemplate;
        detail::CloneMap map;
        std::unique_ptr<GameObject> copy;
        {
            detail::CloneContext context;
            copy = CloneTree(original, scene, isTemplate, map);
            // References can be redirected only when the whole tree is mapped, because a component
            // may refer to a part that is copied after it.
            map.Seal();
            context.Apply(map);
        }
        if (counterpart != nullptr) {
            *counterpart = map.Find(wanted);
        }
        // Attached only now, so that copying an object under itself cannot copy the copy.
        result = copy.get();
        result->mParent = parent;
        if (parent != nullptr) {
            parent->mChildren.push_back(std::move(copy));
        } else {
            (isTemplate ? scene.mTemplates : scene.mRoots).push_back(std::move(copy));
        }
        // Done after attaching, since activity in the hierarchy depends on the parent.
        result->UpdateActiveInHierarchy();
    }
    return *result;
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

// Only marks and queues, so callers up the stack can go on using the object until ProcessDestroys
// runs. A repeated request is ignored. The queue holds Refs because the object may be gone by
// then, for instance with its parent.
void Engine::Destroy(GameObject& object) {
    if (object.mDestroyRequested || object.mDestroying) {
        return;
    }
    object.mDestroyRequested = true;
    mDestroyObjects.emplace_back(object);
}

void Engine::Destroy(Component& component) {
    if (component.mDestroyRequested || component.mDestroying) {
        return;
    }
    component.mDestroyRequested = true;
    mDestroyComponents.emplace_back(component);
}

GameObject* Engine::FindObject(std::string_view name, bool includeInactive) const {
    const GameObject* found = nullptr;
    VisitLoaded(includeInactive, [&](const GameObject& object) {
        if (object.name() == name) {
            found = &object;
        }
        // The visit goes on only while nothing is found, so the first match in visiting order
        // wins; without a match the result is null.
        return found == nullptr;
    });
    return const_cast<GameObject*>(found);
}

// --- Component lifecycle ---

void Engine::OnComponentAttached(Component& component) {
    // During a build the component is only noted down; otherwise it is created and, if its object
    // is active, activated before this returns.
    if (mBuildDepth > 0) {
        component.mPendingCreation = true;
        mPendingCreation.push_back(&component);
        return;
    }
    component.mCreated = true;
    // The component's place in the frame list, taken before it is appended, lets ForgetComponent
    // blank the entry without a search.
    component.mFrameIndex = mFrameList.size();
    mFrameList.push_back(&component);
    Call(component, &Component::OnCreated, "OnCreated");
    component.RefreshActive();
}

void Engine::FlushCreation() {
    while (!mPendingCreation.empty()) {
        std::vector<Component*> batch;
        // The swap empties the shared list, so an Instantiate from an OnCreated hook, which
        // flushes by itself, handles just its own components. For A and B the order is OnCreated
        // of A, OnCreated of B, then activation of A and of B.
        batch.swap(mPendingCreation);
        // Every component of the batch is created before any becomes active.
        for (Component* component : batch) {
            component->mPendingCreation = false;
            component->mCreated = true;
            component->mFrameIndex = mFrameList.size();
            mFrameList.push_back(component);
            Call(*component, &Component::OnCreated, "OnCreated");
        }
        for (Component* component : batch) {
            component->RefreshActive();
        }
    }
}

// The depth is a counter so that batches nest: an Instantiate inside a scene builder takes it from
// 1 to 2 and back to 1, and nothing is flushed until DoLoadScene does so.
Engine::CreationBatch::CreationBatch(Engine& engine) : mEngine(engine) {
    ++mEngine.mBuildDepth;
}

Engine::CreationBatch::~CreationBatch() {
    if (--mEngine.mBuildDepth == 0) {
        mEngine.FlushCreation();
    }
}

void Engine::QueueStart(Component& component) {
    // A component switched off and on again before its start is still queued, and must not get a
    // second entry.
    if (!component.mStartQueued) {
        component.mStartQueued = true;
        mStartQueue.emplace_back(component);
    }
}

// The raised depth makes a LoadScene from the hook wait. Stopping the exception here makes sure
// that the depth is lowered again and that the other components still get their hooks. Destroy is
// deferred, so a component that destroys itself can still be named in the log.
void Engine::Call(Component& component, void (Component::*hook)(), const char* hookName) {
    ++mCallbackDepth;
    try {
        (component.*hook)();
    } catch (const std::exception& exception) {
        Log::Error(component.typeName() + "." + hookName + " on \"" + component.mObject->mName +
                   "\" failed: " + exception.what());
    } catch (...) {
        Log::Error(component.typeName() + "." + hookName + " on \"" + component.mObject->mName +
                   "\" failed");
    }
    --mCallbackDepth;
}

TaskHandle Engine::StartTask(Component& owner, Task task) {
    const GameObject& object = *owner.mObject;
    if (!object.mActiveInHierarchy || owner.mDestroying || object.mDestroying) {
        Log::Warning("StartTask: " + owner.typeName() + " on \"" + object.mName +
                     "\" is not active; the task was not started");
        return {};
    }
    // The task's first step runs inside Start, so it counts as a callback and a LoadScene from it
    // is queued.
    ++mCallbackDepth;
    TaskHandle handle = mScheduler.Start(owner, std::move(task));
    --mCallbackDepth;
    return handle;
}

TimerHandle Engine::CallAfter(double seconds, std::function<void()> function) {
    return mScheduler.CallAfter(seconds, std::move(function), nullptr);
}

// --- The frame ---

void Engine::setClock(std::unique_ptr<Clock> clock) {
    const double realTime = mTime.realTime();
    mClock = std::move(clock);
    // Real time since start-up goes on from where it was.
    mLastClock = mClock->Now();
    // If 12.5 s of real time have passed and the new clock reads 3.0, the origin becomes -9.5, and
    // 3.0 - (-9.5) gives 12.5 again.
    mClockOrigin = mLastClock - realTime;
}

void Engine::RunFrame() {
    const double now = mClock->Now();
    // A clock that went backwards gives 0, and a long stall gives at most maxElapsed: with a limit
    // of 0.25, a gap of 3 s counts as 0.25. Real time is handed over separately and is not cut.
    RunFrame(std::clamp(now - mLastClock, 0.0, mTime.maxElapsed()));
}

// Calls `hook` on each system in list order. During a frame AddSystemImpl and RemoveSystem leave
// the list's length alone, so the indexes hold; a system removed meanwhile leaves a null entry,
// which is skipped. One that throws is logged and the next still gets its call.
template <typename Hook>
void Engine::ForEachSystem(Hook hook) {
    for (std::size_t i = 0; i < mSystems.size(); ++i) {
        EngineSystem* system = mSystems[i].system.get();
        if (system == nullptr) {
            continue;
        }
        ++mCallbackDepth;
        try {
            hook(*system);
        } catch (const std::exception& exception) {
            Log::Error(std::string("Engine system failed: ") + exception.what());
        } catch (...) {
            Log::Error("Engine system failed");
        }
        --mCallbackDepth;
    }
}

// Runs one frame with the given elapsed time, with no upper limit; a negative value or NaN counts
// as 0. A call from within a frame is refused. While mStep is not Idle, scene loads and system
// changes are deferred.
void Engine::RunFrame(double elapsed) {
    if (mStep != FrameStep::Idle) {
        Log::Error("RunFrame: a frame is already running");
        return;
    }
    mLastClock = mClock->Now();
    mTime.BeginFrame(elapsed > 0.0 ? elapsed : 0.0, mLastClock - mClockOrigin);

    mStep = FrameStep::Input;
    ForEachSystem([this](EngineSystem& system) { system.OnFrameBegin(*this); });
    ForEachSystem([this](EngineSystem& system) { system.OnInput(*this); });

    mStep = FrameStep::Start;
    RunStarts();

    mStep = FrameStep::Frame;
    RunFrames();

    mStep = FrameStep::Tasks;
    mScheduler.ResumeDue();

    mStep = FrameStep::Draw;
    ForEachSystem([this](EngineSystem& system) { system.OnLayout(*this); });
    ForEachSystem([this](EngineSystem& system) { system.OnDraw(*this); });

    mStep = FrameStep::EndOfFrame;
    mScheduler.ResumeEndOfFrame();
    ForEachSystem([this](EngineSystem& system) { system.OnEndOfFrame(*this); });

    mStep = FrameStep::Cleanup;
    // Destroys and a waiting scene load come before OnFrameEnd, so systems see the final state
    // there. MergeSystems follows the last walk over the systems, when the list may change.
    RunCleanup();
    ForEachSystem([this](EngineSystem& system) { system.OnFrameEnd(*this); });
    MergeSystems();

    if (mPrefs->writeDue()) {
        mPrefs->Flush();
    }
    mStep = FrameStep::Idle;
}

void Engine::RunStarts() {
    // Components that start here and activate others start those in the same pass.
    for (std::size_t i = 0; i < mStartQueue.size(); ++i) {
        Component* component = mStartQueue[i].get();
        if (component == nullptr) {
            continue;
        }
        // Cleared whether or not the component starts: one that is inactive by now is dropped here
        // and must be able to queue again at its next activation.
        component->mStartQueued = false;
        if (component->mActive && !component->mStarted) {
            // Set before the call, so a component that switches itself off and on in OnStart is
            // not queued for a second start.
            component->mStarted = true;
            Call(*component, &Component::OnStart, "OnStart");
        }
    }
    mStartQueue.clear();
}

void Engine::RunFrames() {
    // Components made during this step get their first frame in the next one.
    const std::size_t count = mFrameList.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Null entries are the places of destroyed components, such as those a load between frames
        // leaves until the next cleanup. A component activated after the start step is not started
        // yet and waits for the next frame.
        Component* component = mFrameList[i];
        if (component != nullptr && component->mActive && component->mStarted) {
            Call(*component, &Component::OnFrame, "OnFrame");
        }
    }
}

void Engine::RunCleanup() {
    ProcessDestroys();
    if (!mPendingScene.empty()) {
        // A load asked for while this one builds waits for the next frame's end.
        std::string name = std::move(mPendingScene);
        // A moved-from string has unspecified content, and DoLoadScene may store a new request
        // here, so it is emptied before that call.
        mPendingScene.clear();
        DoLoadScene(name);
        ProcessDestroys();
    }
    // Closes the gaps only now, when no loop walks the list. Order is kept but places change: in
    // [A, null, B], B moves from index 2 to 1, so the indexes are written anew.
    if (mFrameHoles > 0) {
        std::erase(mFrameList, nullptr);
        for (std::size_t i = 0; i < mFrameList.size(); ++i) {
            mFrameList[i]->mFrameIndex = i;
        }
        mFrameHoles = 0;
    }
}

// --- Destruction ---

void Engine::ProcessDestroys() {
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    // OnDestroyed hooks may ask for more destroys, which the next round takes. Whatever remains
    // after MAX_ROUNDS stays queued for a later call.
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        if (mDestroyObjects.empty() && mDestroyComponents.empty()) {
            return;
        }
        objects.clear();
        components.clear();
        for (const Ref<GameObject>& ref : mDestroyObjects) {
            if (GameObject* object = ref.get(); object != nullptr && !object->mDestroying) {
                objects.push_back(object);
            }
        }
        for (const Ref<Component>& ref : mDestroyComponents) {
            if (Component* component = ref.get(); component != nullptr && !component->mDestroying) {
                components.push_back(component);
            }
        }
        // Emptied before DestroyNow, so that requests its hooks add are kept for the next round.
        mDestroyObjects.clear();
        mDestroyComponents.clear();
        DestroyNow(objects, components);
    }
}

namespace {

// Lists the tree with each parent before its children; setting mDestroying is left to the caller.
void MarkTree(GameObject& object, std::vector<GameObject*>& order) {
    order.push_back(&object);
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        MarkTree(object.child(i), order);
    }
}

}  // namespace

// Finishes each pass for all objects before the next begins, so during the OnDeactivated and
// OnDestroyed hooks everything being destroyed is still allocated. It reorders `objects`, and the
// pointers in both lists dangle afterwards.
void Engine::DestroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components) {
    // Ancestors before their descendants, so that an object asked for together with its
    // parent is taken with the parent's tree and hears of its destruction once.
    auto depth = [](const GameObject* object) {
        int levels = 0;
        for (; object->parent() != nullptr; object = object->parent()) {
            ++levels;
        }
        return levels;
    };
    // With a child (depth 1) asked for before its parent (depth 0), the parent moves to the front
    // and its tree marks the child, which the loop below then skips. Equal depths keep the order
    // of the requests.
    std::stable_sort(
        objects.begin(), objects.end(),
        [&depth](const GameObject* a, const GameObject* b) { return depth(a) < depth(b); });
    // Mark first: nothing being destroyed is found, activated or given tasks from here on.
    std::vector<GameObject*> trees;
    std::vector<GameObject*> everything;
    for (GameObject* object : objects) {
        if (object->mDestroying) {
            continue;  // inside a tree already marked
        }
        const std::size_t begin = everything.size();
        MarkTree(*object, everything);
        for (std::size_t i = begin; i < everything.size(); ++i) {
            everything[i]->mDestroying = true;
        }
        trees.push_back(object);
    }
    std::vector<Component*> loose;
    for (Component* component : components) {
        // A component on an object that is going is freed with that object, and a duplicate is
        // already marked; taking either here would free it twice.
        if (!component->mDestroying && !component->mObject->mDestroying) {
            component->mDestroying = true;
            loose.push_back(component);
        }
    }
    // Then every component becomes inactive, parents before children...
    auto deactivate = [this](Component& component) {
        // With mDestroying set, RefreshActive can only switch off, so OnDeactivated reaches just
        // the components that were active.
        mScheduler.StopAll(component);
        component.RefreshActive();
    };
    for (GameObject* object : everything) {
        for (std::size_t i = 0; i < object->mComponents.size(); ++i) {
            deactivate(*object->mComponents[i]);
        }
    }
    for (Component* component : loose) {
        deactivate(*component);
    }
    // ...then hears of its destruction...
    for (GameObject* object : everything) {
        for (std::size_t i = 0; i < object->mComponents.size(); ++i) {
            Component& component = *object->mComponents[i];
            // A component destroyed before its OnCreated does not hear of its destruction either.
            if (component.mCreated) {
                Call(component, &Component::OnDestroyed, "OnDestroyed");
            }
        }
    }
    for (Component* component : loose) {
        if (component->mCreated) {
            Call(*component, &Component::OnDestroyed, "OnDestroyed");
        }
    }
    // ...and goes.
    for (GameObject* object : trees) {
        ForgetTree(*object);
        auto& siblings = object->Siblings();
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [object](const auto& sibling) { return sibling.get() == object; });
        // Taken out of the list before it is freed, so its destructors do not run while the vector
        // is being shifted.
        std::unique_ptr<GameObject> owned = std::move(*it);
        siblings.erase(it);
        owned.reset();
    }
    for (Component* component : loose) {
        ForgetComponent(*component);
        auto& list = component->mObject->mComponents;
        auto it = std::find_if(list.begin(), list.end(),
                               [component](const auto& entry) { return entry.get() == component; });
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
        owned.reset();
    }
}

// Removes the engine's own pointers to a component about to be freed. The frame entry is blanked,
// not erased, so other components keep their places. Tasks are stopped here too, because what
// UnloadScene has left over arrives without passing through DestroyNow.
void Engine::ForgetComponent(Component& component) {
    mScheduler.StopAll(component);
    if (component.mCreated && component.mFrameIndex < mFrameList.size() &&
        mFrameList[component.mFrameIndex] == &component) {
        mFrameList[component.mFrameIndex] = nullptr;
        ++mFrameHoles;
    }
    if (component.mPendingCreation) {
        std::erase(mPendingCreation, &component);
        component.mPendingCreation = false;
    }
}

void Engine::ForgetTree(GameObject& object) {
    for (auto& component : object.mComponents) {
        ForgetComponent(*component);
    }
    for (auto& child : object.mChildren) {
        ForgetTree(*child);
    }
}

// --- Systems ---

EngineSystem& Engine::AddSystemImpl(std::unique_ptr<EngineSystem> system, int order) {
    EngineSystem& result = *system;
    // Inserting during a frame could shift entries under ForEachSystem, so the system waits for
    // MergeSystems. The reference holds either way, as only the owning pointer moves.
    if (mStep != FrameStep::Idle) {
        mPendingSystems.push_back({std::move(system), order});
        return result;
    }
    // Goes before the first entry of higher order, so equal orders stay in the order they were
    // added: among 0, 10, 10, 20 a new 10 lands at index 3.
    auto it = std::find_if(mSystems.begin(), mSystems.end(),
                           [order](const SystemEntry& entry) { return entry.order > order; });
    mSystems.insert(it, SystemEntry{std::move(system), order});
    return result;
}

// During a frame the entry stays behind as null, so the system gets no further calls although it
// lives until MergeSystems.
void Engine::RemoveSystem(EngineSystem& system) {
    for (auto it = mSystems.begin(); it != mSystems.end(); ++it) {
        if (it->system.get() == &system) {
            if (mStep != FrameStep::Idle) {
                // It may be running now: it goes when the frame is over.
                mRemovedSystems.push_back(std::move(it->system));
            } else {
                mSystems.erase(it);
            }
            return;
        }
    }
    // A system added in this same frame is not in the main list yet and is destroyed at once.
    std::erase_if(mPendingSystems,
                  [&system](const SystemEntry& entry) { return entry.system.get() == &system; });
}

void Engine::MergeSystems() {
    if (!mRemovedSystems.empty()) {
        std::erase_if(mSystems, [](const SystemEntry& entry) { return entry.system == nullptr; });
        mRemovedSystems.clear();
    }
    if (!mPendingSystems.empty()) {
        std::vector<SystemEntry> pending = std::move(mPendingSystems);
        mPendingSystems.clear();
        const FrameStep step = mStep;
        // AddSystemImpl inserts only when idle; under the current step the entries would go
        // straight back into mPendingSystems.
        mStep = FrameStep::Idle;
        for (SystemEntry& entry : pending) {
            AddSystemImpl(std::move(entry.system), entry.order);
        }
        mStep = step;
    }
}

// --- Preferences ---

void Engine::OpenPrefs(const std::filesystem::path& dataDir) {
    setPrefs(std::make_unique<PrefsStore>(dataDir));
}

// Flushes the old store before replacing it, so that values still waiting are not lost. Null
// installs a store made without a directory, so mPrefs can be used without a check.
void Engine::setPrefs(std::unique_ptr<PrefsStore> prefs) {
    mPrefs->Flush();
    mPrefs = prefs ? std::move(prefs) : std::make_unique<PrefsStore>();
    mPrefs->setBatched(true);
}

}  // namespace vorlix
