#include "bench/common/AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

// glibc's own allocator, which the replaced malloc family below forwards to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void __libc_free(void* memory);
}

namespace {

thread_local std::int64_t tAllocations = 0;

// Call stacks of traced allocations, in fixed storage: the tracer must not allocate.
constexpr int TRACE_DEPTH = 14;
constexpr int TRACE_CAPACITY = 2048;
struct TracedStack {
    void* frames[TRACE_DEPTH];
    int depth;
};
TracedStack gTraces[TRACE_CAPACITY];
int gTraceCount = 0;
int gTraceDropped = 0;
thread_local bool tTracing = false;
thread_local bool tInTrace = false;

void Count() {
    ++tAllocations;
    if (tTracing && !tInTrace) {
        tInTrace = true;
        if (gTraceCount < TRACE_CAPACITY) {
            TracedStack& stack = gTraces[gTraceCount++];
            stack.depth = backtrace(stack.frames, TRACE_DEPTH);
        } else {
            ++gTraceDropped;
        }
        tInTrace = false;
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer owns malloc (ThreadSanitizer calls it before it can run our code); only
// operator new is counted under one.
constexpr bool COUNTS_MALLOC = false;
#else
constexpr bool COUNTS_MALLOC = true;
#endif

void* Allocate(std::size_t size) {
    if (!COUNTS_MALLOC) {
        Count();  // malloc below counts it otherwise
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

std::int64_t vorlix::bench::AllocationCount() {
    return tAllocations;
}

bool vorlix::bench::CountsMalloc() {
    return COUNTS_MALLOC;
}

void vorlix::bench::TraceAllocations(bool on) {
    if (on) {
        // backtrace loads its unwinder on first use, which allocates: not while tracing.
        void* frame[1];
        backtrace(frame, 1);
    }
    tTracing = on;
}

void vorlix::bench::PrintAllocationSites() {
    const bool tracing = tTracing;
    tTracing = false;
    for (int i = 0; i < gTraceCount; ++i) {
        std::fprintf(stderr, "allocation %d:\n", i + 1);
        std::fflush(stderr);
        // Frame 0 is Count, frame 1 the replaced allocator.
        backtrace_symbols_fd(gTraces[i].frames + 2, gTraces[i].depth - 2, STDERR_FILENO);
    }
    if (gTraceDropped > 0) {
        std::fprintf(stderr, "%d more allocations not kept\n", gTraceDropped);
    }
    gTraceCount = 0;
    gTraceDropped = 0;
    tTracing = tracing;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The C library's allocations (SDL's, FreeType's, the C++ library's through operator new)
// are counted here, so that "no allocation" covers the whole process's calling thread.
extern "C" {
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) {
    Count();
    return __libc_realloc(memory, size);
}
void free(void* memory) {
    __libc_free(memory);
}
}
#endif

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (!COUNTS_MALLOC) {
        Count();
    }
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
