#pragma once

#include "core/Coords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/base/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// The plain rectangle behind the board's cells; recoloured and resized for every level.
class Background : public Component {
public:
    Background() = default;
    Background(const Background&) = default;

    void SetColor(Color color);
    // Board size in cells; the rectangle grows or shrinks around its pivot.
    void SetSize(Coords size);

    // Its colour and size, to be put back after it has been drawn ahead as it will be.
    struct Look {
        Color color;
        Vector2 size;
    };
    Look look() const;
    void setLook(const Look& look);

protected:
    void OnCreated() override;

private:
    Ref<RectTransform> mRectTransform;
    Ref<Image> mImage;
};

}  // namespace vorlix
