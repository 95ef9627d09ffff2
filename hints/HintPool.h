/*
 * Pools HintReusable objects with behaviour taken from ObjectPool, which receives this class as a
 * template argument.
 */
#pragma once

#include "hints/HintReusable.h"
#include "board/ObjectPool.h"

namespace vorlix {

class HintPool : public ObjectPool<HintPool, HintReusable> {
public:
    HintPool() = default;
    HintPool(const HintPool&) = default;
};

}  // namespace vorlix
