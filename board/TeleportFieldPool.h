/*
 * Gives teleport cells a singleton pool of their own; taking, returning and prewarming come from
 * ObjectPool.
 */
#pragma once

#include "board/ObjectPool.h"
#include "board/TeleportFieldReusable.h"

namespace vorlix {

class TeleportFieldPool : public ObjectPool<TeleportFieldPool, TeleportFieldReusable> {
public:
    TeleportFieldPool() = default;
    TeleportFieldPool(const TeleportFieldPool&) = default;
};

}  // namespace vorlix
