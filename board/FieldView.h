#pragma once

#include <cstdint>

#include "screen/ColorConfig.h"
#include "core/Coords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// Base of every cell view: the cell it shows and whether it shows it painted.
class FieldView : public Component {
public:
    FieldView(const FieldView& other)
        : Component(other), mPosition(other.mPosition), mFilled(other.mFilled) {}

    virtual void Fill(Coords direction, const ColorConfig& colorConfig, std::int32_t movableID);
    // A preview of a paint; true when the view took it.
    virtual bool MockFill(Coords direction, const ColorConfig& colorConfig, std::int32_t movableID,
                          float fill);
    virtual void ResetFill() {}
    virtual void Reset();

    Coords position() const { return mPosition; }
    // Also places the view at the cell's spot on the board.
    void setPosition(Coords position);
    virtual bool filled() const { return mFilled; }

    RectTransform* rectTransform();

protected:
    FieldView() = default;

    Coords mPosition;
    bool mFilled = false;

private:
    Ref<RectTransform> mRectTransform;
};

}  // namespace vorlix
