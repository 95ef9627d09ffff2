#pragma once

#include <cstdint>

namespace vorlix::bench {

// Heap allocations made so far by the calling thread. Linking the vorlix_alloc_counter object
// library replaces the global operator new to count them, so a benchmark or a test can check
// its own allocations; other threads (an audio mixer, say) do not disturb the count.
std::int64_t AllocationCount();

}  // namespace vorlix::bench
