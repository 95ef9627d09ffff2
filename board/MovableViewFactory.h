#pragma once

#include <cstdint>

#include "screen/ColorConfig.h"
#include "board/MovableReusable.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"

namespace vorlix {

class MovableView;

// Takes block views from their pool in a level's colours.
class MovableViewFactory : public SingletonBehaviour<MovableViewFactory> {
public:
    MovableViewFactory() = default;
    MovableViewFactory(const MovableViewFactory&) = default;

    void setMovableViewTemplate(MovableReusable* blueprint) { mMovableViewTemplate = blueprint; }

    // All blocks look alike: `movableID` does not change the result. None (logged) without a
    // template.
    MovableView* CreateMovableView(const ColorConfig& colorConfig, std::int32_t movableID);

private:
    Ref<MovableReusable> mMovableViewTemplate;
};

}  // namespace vorlix
