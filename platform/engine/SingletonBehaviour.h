#pragma once

#include <stdexcept>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeName.h"

namespace vorlix {

// A component that is the one instance of its type in the scene, reached as T::Instance().
// T is the deriving class itself: class GameflowController : public
// SingletonBehaviour<GameflowController>.
template <typename T>
class SingletonBehaviour : public Component {
public:
    // The first T (or subclass) in the loaded scenes, looked up when none is cached (or the
    // cached one was destroyed); when there is none, a new object named after T with a fresh
    // T on it. Duplicates are not looked for; the instance does not survive scene loads.
    static T& Instance() {
        if (T* cached = instance.get()) {
            return *cached;
        }
        Engine& engine = CurrentEngine();
        instance = engine.FindObjectOfType<T>();
        if (!instance) {
            GameObject& object = engine.CreateObject(TypeName<T>());
            instance = &object.AddComponent<T>();
        }
        return *instance.get();
    }

protected:
    static Engine& CurrentEngine() {
        Engine* engine = Engine::Current();
        if (engine == nullptr) {
            throw std::logic_error("No engine for " + TypeName<T>() + "::Instance()");
        }
        return *engine;
    }

    inline static Ref<T> instance;
};

}  // namespace vorlix
