#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace vorlix {

// Base of the components that bind the game's events to one target component on their own
// object. Subscribe in OnActivated, unsubscribe in OnDeactivated, act on Target().
template <typename T>
class Mediator : public Component {
protected:
    // The T on this mediator's object, looked up once and kept while it lives (none when the
    // object has no T).
    T* Target() {
        if (!target) {
            target = gameObject().template GetComponent<T>();
        }
        return target.get();
    }

private:
    Ref<T> target;
};

}  // namespace vorlix
