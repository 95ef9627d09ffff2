#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// Base of every pooled view: remembers the template it was copied from and switches its
// object on and off.
class Reusable : public Component {
public:
    Reusable(const Reusable& other) : Component(other), mTransform(other.mTransform) {}

    // The template this instance was copied from; set by the pool that made it.
    Reusable* blueprint() const { return mBlueprint.get(); }
    void setBlueprint(Reusable* blueprint) { mBlueprint = blueprint; }

    void Activate();
    void Deactivate();
    // Called by the pool when the instance is given back.
    virtual void Release() {}

    // The instance's own rectangle; may be preset in the template, else found on first use.
    RectTransform* Transform();
    void setTransform(RectTransform* transform) { mTransform = transform; }

protected:
    Reusable() = default;

private:
    // Not carried over by a copy: the pool sets it on every copy it makes.
    Ref<Reusable> mBlueprint;
    Ref<RectTransform> mTransform;
};

}  // namespace vorlix
