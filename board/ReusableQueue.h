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

    void Push(T* item) {
        if (mCount == mRing.size()) {
            Grow();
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
    void Grow() {
        std::vector<Ref<T>> larger(mRing.empty() ? 8 : mRing.size() * 2);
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
