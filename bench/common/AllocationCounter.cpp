#include "bench/common/AllocationCounter.h"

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

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc; only operator new is counted under it.
constexpr bool COUNTS_MALLOC = false;
#else
constexpr bool COUNTS_MALLOC = true;
#endif

void* Allocate(std::size_t size) {
    if (!COUNTS_MALLOC) {
        ++tAllocations;  // malloc below counts it otherwise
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

#if !defined(__SANITIZE_ADDRESS__)
// The C library's allocations (SDL's, FreeType's, the C++ library's through operator new)
// are counted here, so that "no allocation" covers the whole process's calling thread.
extern "C" {
void* malloc(std::size_t size) {
    ++tAllocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++tAllocations;
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) {
    ++tAllocations;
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
        ++tAllocations;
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
