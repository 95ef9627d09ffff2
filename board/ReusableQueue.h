#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/Ref.h"

namespace vorlix {

// A first-in-first-out queue on a ring that only ever grows, so a warm pool takes and gives
// back without allocating.
template <typename T>
class ReusableQueue {
public:
    bool empty() const { return mCount == 0; }
    std::size_t size() const { return mCount; }

    // Room for `count` items, so that pushing that many never allocates.
    void Reserve(std::size_t count) {
        if (count > mRing.size()) {
            Resize(count);
        }
    }

    void Push(T* item) {
        if (mCount == mRing.size()) {
            Resize(mRing.empty() ? 8 : mRing.size() * 2);
        }
        mRing[(mHead + mCount) % mRing.size()] = item;
        ++mCount;
    }
    // The item queued longest ago; none when empty.
    Ref<T> Pop() {
        if (mCount == 0) {
            return nullptr;
        }
        Ref<T> item = std::move(mRing[mHead]);
        mRing[mHead] = nullptr;
        mHead = (mHead + 1) % mRing.size();
        --mCount;
        return item;
    }

private:
    void Resize(std::size_t size) {
        std::vector<Ref<T>> larger(size);
        for (std::size_t i = 0; i < mCount; ++i) {
            larger[i] = mRing[(mHead + i) % mRing.size()];
        }
        mRing = std::move(larger);
        mHead = 0;
    }

    std::vector<Ref<T>> mRing;
    std::size_t mHead = 0;
    std::size_t mCount = 0;
};

}  // namespace vorlix
