/*
 * Gives empty cells their own pool type, from which the view factory takes its instances.
 */
#pragma once

#include "board/EmptyFieldReusable.h"
#include "board/ObjectPool.h"

namespace vorlix {

class EmptyFieldPool : public ObjectPool<EmptyFieldPool, EmptyFieldReusable> {
public:
    EmptyFieldPool() = default;
    EmptyFieldPool(const EmptyFieldPool&) = default;
};

}  // namespace vorlix
