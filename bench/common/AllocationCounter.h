#pragma once

#include <cstdint>

namespace vorlix::bench {

// Heap allocations made so far by the calling thread. Linking the vorlix_alloc_counter object
// library replaces the global operator new and the C library's malloc, calloc and realloc to
// count them (SDL's and FreeType's allocations included), so a benchmark or a test can check
// its own allocations; other threads (an audio mixer, say) do not disturb the count.
std::int64_t AllocationCount();
// False under AddressSanitizer, which owns malloc: then only operator new is counted.
bool CountsMalloc();

// While on, each counted allocation's call stack is kept (up to a fixed number, without
// allocating), so that a benchmark can name what allocates; PrintAllocationSites writes them
// (symbolised where the executable exports its symbols) to standard error and forgets them.
void TraceAllocations(bool on);
void PrintAllocationSites();

}  // namespace vorlix::bench
