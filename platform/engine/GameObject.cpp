/*
 * Maintains the tree of objects and the activity that flows down it. An object is owned by one
 * list at a time, its parent's children or its scene's roots or templates, and Siblings() picks
 * that list from mParent and mIsTemplate. Moves therefore take the object out of its old list
 * before changing those links. Activity is cached per object and recomputed from the parent's
 * cached value, so changes travel from the top down through UpdateActiveInHierarchy(), running
 * component hooks on the way.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/Scene.h"

namespace vorlix {

GameObject::GameObject(Engine& engine, Scene& scene, std::string name, bool isTemplate)
    : mName(std::move(name)), mEngine(&engine), mScene(&scene), mIsTemplate(isTemplate) {}

GameObject::~GameObject() {
    // Children first, then components last to first, while this object is still whole.
    mChildren.clear();
    // Popping one at a time fixes the order, which vector::clear() does not promise.
    while (!mComponents.empty()) {
        mComponents.pop_back();
    }
}

bool GameObject::ComputeActiveInHierarchy() const {
    if (mIsTemplate || !mActiveSelf) {
        return false;
    }
    // Reads the parent's cached flag instead of climbing to the root, so the parent has to be up
    // to date first.
    return mParent == nullptr || mParent->mActiveInHierarchy;
}

void GameObject::SetActive(bool active) {
    if (mActiveSelf == active) {
        return;
    }
    mActiveSelf = active;
    // Under an inactive parent this changes nothing further: the computed value stays false and
    // only mActiveSelf remembers the switch.
    UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy() {
    const bool active = ComputeActiveInHierarchy();
    // The children's values derive from this flag, so when it stays the same the walk can end
    // here.
    if (active == mActiveInHierarchy) {
        return;
    }
    // Stored before any hook or child runs, because both may read it.
    mActiveInHierarchy = active;
    if (!active) {
        // Tasks end when their object becomes inactive (not when a component is disabled).
        for (std::size_t i = 0; i < mComponents.size(); ++i) {
            mEngine->scheduler().StopAll(*mComponents[i]);
        }
    }
    // Hooks may add components, re-parent or toggle objects: walk by index and let every
    // visit recompute from the current state rather than from what this call started with.
    for (std::size_t i = 0; i < mComponents.size(); ++i) {
        mComponents[i]->RefreshActive();
    }
    // The engine's stack is shared by nested calls, each using its own range above `begin`. With
    // three children and an empty stack the range is 0 to 3; a child with two children of its own
    // uses 3 and 4, then trims back to 3. The copy is needed because hooks may change mChildren
    // during the walk.
    auto& stack = mEngine->mActivationStack;
    const std::size_t begin = stack.size();
    for (const auto& child : mChildren) {
        stack.push_back(child.get());
    }
    const std::size_t end = stack.size();
    for (std::size_t i = begin; i < end; ++i) {
        // Read by index on each pass, since a nested push can reallocate the stack.
        GameObject* child = stack[i];
        // A child that a hook has moved elsewhere is skipped; SetParent() already updated it under
        // its new parent.
        if (child->mParent == this) {
            child->UpdateActiveInHierarchy();
        }
    }
    stack.resize(begin);
}

std::vector<std::unique_ptr<GameObject>>& GameObject::Siblings() const {
    if (mParent != nullptr) {
        return mParent->mChildren;
    }
    return mIsTemplate ? mScene->mTemplates : mScene->mRoots;
}

void GameObject::MoveToScene(Scene& scene) {
    // Changes only the scene pointers of the subtree; handing over ownership is up to the caller.
    mScene = &scene;
    for (auto& child : mChildren) {
        child->MoveToScene(scene);
    }
}

bool GameObject::IsInside(const GameObject& ancestor) const {
    for (const GameObject* object = this; object != nullptr; object = object->mParent) {
        if (object == &ancestor) {
            return true;
        }
    }
    return false;
}

void GameObject::SetParent(GameObject* parent) {
    // Leaving early also keeps the object's place among its siblings.
    if (parent == mParent) {
        return;
    }
    if (mDestroying || (parent != nullptr && parent->mDestroying)) {
        Log::Warning("SetParent: \"" + mName + "\" or its new parent is being destroyed");
        return;
    }
    // A cycle would make the objects own each other, cut off from every scene.
    if (parent != nullptr && parent->IsInside(*this)) {
        Log::Error("SetParent: \"" + mName + "\" cannot go under itself or its own child");
        return;
    }
    if (parent != nullptr && parent->mIsTemplate != mIsTemplate) {
        Log::Error("SetParent: \"" + mName + "\" cannot mix templates and live objects");
        return;
    }
    // Must be fetched while mParent still names the old parent, because Siblings() depends on it.
    auto& from = Siblings();
    auto it = std::find_if(from.begin(), from.end(),
                           [this](const auto& sibling) { return sibling.get() == this; });
    // Holds the object between the two lists, so that erase() drops only an empty pointer.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    mParent = parent;
    if (parent != nullptr) {
        if (parent->mScene != mScene) {
            MoveToScene(*parent->mScene);
        }
        parent->mChildren.push_back(std::move(self));
    } else {
        // mParent is null by now, so this is the scene's root or template list.
        Siblings().push_back(std::move(self));
    }
    // Hooks run once the object is in its new place but before its activity is recomputed, so
    // activeInHierarchy() can still show the value from under the old parent. The index loop
    // tolerates components added by a hook.
    for (std::size_t i = 0; i < mComponents.size(); ++i) {
        mEngine->Call(*mComponents[i], &Component::OnParentChanged, "OnParentChanged");
    }
    UpdateActiveInHierarchy();
}

GameObject& GameObject::CreateChild(std::string name) {
    return mEngine->AddObject(std::move(name), this, *mScene);
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* object = this;
    while (!path.empty() && object != nullptr) {
        // For "Panel/Title" the first pass looks up "Panel" and leaves "Title"; the second finds
        // no slash and empties the path. A trailing slash is harmless: "Panel/" gives Panel.
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& child : object->mChildren) {
            if (child->mName == name) {
                next = child.get();
                break;
            }
        }
        object = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // An empty path never leaves this object and counts as not found.
    return const_cast<GameObject*>(object == this ? nullptr : object);
}

std::size_t GameObject::siblingIndex() const {
    const auto& siblings = Siblings();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return i;
        }
    }
    return 0;
}

void GameObject::SetSiblingIndex(std::size_t index) {
    auto& siblings = Siblings();
    const std::size_t current = siblingIndex();
    // The list holds at least this object, so the subtraction cannot wrap. With four siblings,
    // index 9 becomes 3.
    index = std::min(index, siblings.size() - 1);
    if (index < current) {
        // Shifts the objects in between by one and keeps their order: in A B C D, moving D to 1
        // gives A D B C.
        std::rotate(siblings.begin() + static_cast<std::ptrdiff_t>(index),
                    siblings.begin() + static_cast<std::ptrdiff_t>(current),
                    siblings.begin() + static_cast<std::ptrdiff_t>(current) + 1);
    } else if (index > current) {
        // The opposite direction: in A B C D, moving A to 2 gives B C A D.
        std::rotate(siblings.begin() + static_cast<std::ptrdiff_t>(current),
                    siblings.begin() + static_cast<std::ptrdiff_t>(current) + 1,
                    siblings.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    }
}

void GameObject::SetAsLastSibling() {
    SetSiblingIndex(Siblings().size() - 1);
}

bool GameObject::survivesSceneLoad() const {
    return mScene == &mEngine->persistentScene();
}

void GameObject::setSurvivesSceneLoad(bool survives) {
    if (mIsTemplate) {
        Log::Error("setSurvivesSceneLoad: \"" + mName + "\" is a template");
        return;
    }
    if (mDestroying) {
        return;
    }
    // Scenes own whole trees through their roots, so the root moves even when a descendant was
    // asked.
    GameObject* root = this;
    while (root->mParent != nullptr) {
        root = root->mParent;
    }
    Scene& target = survives ? mEngine->persistentScene() : mEngine->activeScene();
    if (root->mScene == &target) {
        return;
    }
    auto& from = root->mScene->mRoots;
    auto it = std::find_if(from.begin(), from.end(),
                           [root](const auto& object) { return object.get() == root; });
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);
    root->MoveToScene(target);
    target.mRoots.push_back(std::move(owned));
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component,
                                       const detail::ComponentType& type) {
    Component& result = *component;
    // The owner and type are set before the engine is told of the component. `result` stays valid
    // after the move, as only the pointer changes hands.
    result.mObject = this;
    result.mType = &type;
    mComponents.push_back(std::move(component));
    if (!mIsTemplate) {
        mEngine->OnComponentAttached(result);
    }
    return result;
}

}  // namespace vorlix
