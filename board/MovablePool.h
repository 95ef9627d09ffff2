/*
 * Pools MovableReusable entries, whose blocks GameplayScreen returns in OnPreDestroy.
 */
#pragma once

#include "board/MovableReusable.h"
#include "board/ObjectPool.h"

namespace vorlix {

class MovablePool : public ObjectPool<MovablePool, MovableReusable> {
public:
    MovablePool() = default;
    MovablePool(const MovablePool&) = default;
};

}  // namespace vorlix
