#pragma once

#include "platform/base/Color.h"

namespace vorlix {

// The colours one level is shown in. All white when made in code; the scene fills them in.
struct ColorConfig {
    Color backgroundColor = Color::White();
    Color boardBackgroundColor = Color::White();
    Color tile1Color = Color::White();
    Color tile2Color = Color::White();
    Color uiColor = Color::White();
    Color screenAnimationColor = Color::White();

    bool operator==(const ColorConfig&) const = default;
};

}  // namespace vorlix
