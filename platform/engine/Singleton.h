#pragma once

#include <stdexcept>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeName.h"

namespace vorlix {

// A utility component that must exist exactly once and survives scene loads, reached as
// T::GetInstance(). T is the deriving class itself.
template <typename T>
class Singleton : public Component {
public:
    // The cached instance; else the one T in the loaded scenes; else a new object named after
    // T's namespace-qualified name, marked to survive scene loads. Two or more Ts in the
    // scenes throw std::runtime_error and cache nothing.
    static T& GetInstance() {
        if (T* cached = mInstance.get()) {
            return *cached;
        }
        Engine* engine = Engine::Current();
        if (engine == nullptr) {
            throw std::logic_error("No engine for " + QualifiedTypeName<T>() + "::GetInstance()");
        }
        std::vector<T*> found = engine->FindObjectsOfType<T>();
        if (found.size() > 1) {
            throw std::runtime_error("More than 1 instance of singleton class!");
        }
        if (found.size() == 1) {
            mInstance = found.front();
            return *found.front();
        }
        GameObject& object = engine->CreateObject(QualifiedTypeName<T>());
        T& created = object.AddComponent<T>();
        object.setSurvivesSceneLoad(true);
        mInstance = &created;
        return created;
    }

private:
    inline static Ref<T> mInstance;
};

}  // namespace vorlix
