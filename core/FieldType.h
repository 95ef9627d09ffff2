/*
 * Tags a cell's kind, so walls are recognised without a virtual call.
 */
#pragma once

#include <cstdint>

namespace vorlix {

enum class FieldType : std::int32_t { Empty = 0, Wall = 1, Teleport = 2 };

}  // namespace vorlix
