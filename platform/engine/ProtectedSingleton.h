#pragma once

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeName.h"

namespace vorlix {

// Like SingletonBehaviour, but the accessor is for subclasses only and nothing is created:
// a missing instance is logged as an error and reads as none.
template <typename T>
class ProtectedSingleton : public Component {
protected:
    static T* instance() {
        if (T* cached = mInstance.get()) {
            return cached;
        }
        Engine* engine = Engine::Current();
        T* found = engine != nullptr ? engine->FindObjectOfType<T>() : nullptr;
        if (found == nullptr) {
            Log::Error("Instance of " + QualifiedTypeName<T>() + " not found!");
            return nullptr;
        }
        mInstance = found;
        return found;
    }
    static void setInstance(T* value) { mInstance = value; }

private:
    inline static Ref<T> mInstance;
};

}  // namespace vorlix
