/*
 * Keeps a component's active state equal to what its own flags and its object's state imply, and
 * passes tasks, timers and hook calls on to the engine. Setters only change a flag and let
 * RefreshActive find out whether a hook is due. What goes through engine() needs mObject, which
 * starts out null, in a copy too.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"

namespace vorlix {

Component::Component(const Component& other)
    : Tracked(other), mType(other.mType), mEnabled(other.mEnabled) {}

Component::~Component() {
    // A copy that failed half-way is freed before its creation came round.
    if (mPendingCreation && mObject != nullptr) {
        std::erase(mObject->engine().mPendingCreation, this);
    }
    // Normally the engine has stopped them already; this covers components that never made it
    // into a live scene.
    if (mTasks != nullptr && mTasks->scheduler != nullptr) {
        mTasks->scheduler->StopAll(*this);
    }
}

Engine& Component::engine() const {
    return mObject->engine();
}

const Time& Component::time() const {
    return mObject->engine().time();
}

void Component::setEnabled(bool enabled) {
    if (mEnabled == enabled) {
        return;
    }
    mEnabled = enabled;
    RefreshActive();
}

void Component::RefreshActive() {
    const bool shouldBeActive = mCreated && !mDestroying && !mObject->mDestroying && mEnabled &&
                                mObject->mActiveInHierarchy;
    if (shouldBeActive == mActive) {
        return;
    }
    // Stored before the hook runs, so a hook that calls setEnabled compares against the new state,
    // and the nested change gets its own hook instead of repeating this one.
    mActive = shouldBeActive;
    Engine& engine = mObject->engine();
    if (shouldBeActive) {
        if (!mStarted) {
            engine.QueueStart(*this);
        }
        engine.Call(*this, &Component::OnActivated, "OnActivated");
    } else {
        engine.Call(*this, &Component::OnDeactivated, "OnDeactivated");
    }
}

TaskHandle Component::StartTask(Task task) {
    return engine().StartTask(*this, std::move(task));
}

void Component::StopAllTasks() {
    engine().scheduler().StopAll(*this);
}

TimerHandle Component::CallAfter(double seconds, std::function<void()> function) {
    return engine().scheduler().CallAfter(seconds, std::move(function), this);
}

}  // namespace vorlix
