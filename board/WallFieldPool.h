/*
 * Gives wall cells their own singleton pool, with queues separate from other pools' queues.
 */
#pragma once

#include "board/ObjectPool.h"
#include "board/WallFieldReusable.h"

namespace vorlix {

class WallFieldPool : public ObjectPool<WallFieldPool, WallFieldReusable> {
public:
    WallFieldPool() = default;
    WallFieldPool(const WallFieldPool&) = default;
};

}  // namespace vorlix
