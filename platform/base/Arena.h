#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorlix {

// A bump allocator for many small objects that die together. Objects must be trivially
// destructible: the arena releases memory without running destructors.
class Arena {
public:
    explicit Arena(std::size_t firstBlockBytes = 1024) : mNextBlockBytes(firstBlockBytes) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    template <typename T, typename... A>
    T& New(A&&... args) {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
        void* memory = Allocate(sizeof(T), alignof(T));
        return *::new (memory) T(std::forward<A>(args)...);
    }

private:
    void* Allocate(std::size_t bytes, std::size_t alignment) {
        std::size_t offset = (mUsed + alignment - 1) & ~(alignment - 1);
        if (mBlocks.empty() || offset + bytes > mCapacity) {
            mCapacity = std::max(mNextBlockBytes, bytes + alignment);
            mNextBlockBytes *= 2;
            // new[] without (): left uninitialised (make_unique_for_overwrite is not in every libc++).
            mBlocks.push_back(std::unique_ptr<std::byte[]>(new std::byte[mCapacity]));
            mUsed = 0;
            // new[] of std::byte is aligned for any fundamental type.
            offset = 0;
        }
        mUsed = offset + bytes;
        return mBlocks.back().get() + offset;
    }

    std::vector<std::unique_ptr<std::byte[]>> mBlocks;
    std::size_t mCapacity = 0;
    std::size_t mUsed = 0;
    std::size_t mNextBlockBytes;
};

}  // namespace vorlix
