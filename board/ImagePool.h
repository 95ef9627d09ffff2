/*
 * Pools ImageReusable entries under a pool type of their own.
 */
#pragma once

#include "board/ImageReusable.h"
#include "board/ObjectPool.h"

namespace vorlix {

class ImagePool : public ObjectPool<ImagePool, ImageReusable> {
public:
    ImagePool() = default;
    ImagePool(const ImagePool&) = default;
};

}  // namespace vorlix
