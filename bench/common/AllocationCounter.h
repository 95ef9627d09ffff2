#pragma once

#include <cstdint>

namespace vorlix::bench {

// Heap allocations made by the process so far. Linking vorlix_bench_alloc replaces the global
// operator new to count them, so a benchmark can report its own allocations per iteration.
std::int64_t AllocationCount();

}  // namespace vorlix::bench
