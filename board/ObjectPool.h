#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/PrewarmData.h"
#include "board/Reusable.h"
#include "board/ReusableQueue.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/engine/Transient.h"
#include "platform/engine/TypeName.h"

namespace vorlix {

// A scene singleton that keeps idle copies of view templates, one first-in-first-out queue per
// template, so that building a board makes no objects once the pool is warm. The pool owns
// every copy it made; idle ones wait, inactive, under the pool's object.
template <typename TPool, typename TReusable>
class ObjectPool : public SingletonBehaviour<TPool> {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool& other)
        : SingletonBehaviour<TPool>(other), mPrewarmList(other.mPrewarmList) {}

    const std::vector<PrewarmData>& prewarmList() const { return mPrewarmList; }
    void setPrewarmList(std::vector<PrewarmData> list) { mPrewarmList = std::move(list); }

    // An active copy of `blueprint`: an idle one (under the pool's object) or a new one (at
    // the scene root). The caller re-parents it.
    TReusable& GetInstance(const TReusable& blueprint) {
        Queue& queue = InitializePool(blueprint);
        TReusable* instance = nullptr;
        while (instance == nullptr && !queue.items.empty()) {
            // A copy destroyed with its borrower's objects is skipped.
            instance = queue.items.Pop().get();
        }
        if (instance == nullptr) {
            instance = &CreateNew(blueprint);
        }
        instance->Activate();
        return *instance;
    }

    void ReleaseInstance(TReusable& instance) {
        Reusable* blueprint = instance.blueprint();
        Queue* queue = blueprint != nullptr ? Find(*blueprint) : nullptr;
        if (queue == nullptr) {
            Log::Error(TypeName<TPool>() + ": " + instance.gameObject().name() +
                       " was not made by this pool");
            return;
        }
        queue->items.Push(&instance);
        instance.gameObject().SetParent(&this->gameObject());
        instance.Release();
        instance.Deactivate();
    }

    void Prewarm(const TReusable& blueprint, std::int32_t count) {
        InitializePool(blueprint);
        for (std::int32_t i = 0; i < count; ++i) {
            ReleaseInstance(CreateNew(blueprint));
        }
    }

    // Copies the prewarm list still has to make after the first frames.
    std::int32_t PendingPrewarm() const {
        std::int32_t pending = 0;
        for (std::size_t i = mNextLater; i < mLater.size(); ++i) {
            pending += mLater[i];
        }
        return pending;
    }

    // Idle copies of `blueprint` (for tests and diagnostics).
    std::size_t IdleCount(const TReusable& blueprint) const {
        const Queue* queue = const_cast<ObjectPool*>(this)->Find(blueprint);
        return queue != nullptr ? queue->items.size() : 0;
    }

protected:
    void OnCreated() override {
        std::size_t copies = 0;
        for (const PrewarmData& entry : mPrewarmList) {
            copies += static_cast<std::size_t>(std::max(0, entry.count) + std::max(0, entry.later));
        }
        // The idle copies wait under the pool's object.
        this->gameObject().ReserveChildren(copies);
        for (std::size_t i = 0; i < mPrewarmList.size(); ++i) {
            const PrewarmData& entry = mPrewarmList[i];
            auto* blueprint = dynamic_cast<TReusable*>(entry.blueprint.get());
            if (blueprint == nullptr) {
                Log::Error(TypeName<TPool>() + ": prewarm entry " + std::to_string(i) +
                           " is not a " + TypeName<TReusable>() + "; prewarming stops");
                return;
            }
            // Room for every copy up front: a queue that grows while a board goes back allocates.
            InitializePool(*blueprint).items.Reserve(static_cast<std::size_t>(
                std::max(0, entry.count) + std::max(0, entry.later)));
            Prewarm(*blueprint, entry.count);
            mLater.push_back(std::max(0, entry.later));
        }
    }

    void OnFrame() override {
        for (std::int32_t made = 0; made < LATER_PER_FRAME && mNextLater < mLater.size();) {
            std::int32_t& left = mLater[mNextLater];
            auto* blueprint = left > 0 ? dynamic_cast<TReusable*>(
                                             mPrewarmList[mNextLater].blueprint.get())
                                       : nullptr;
            if (blueprint == nullptr) {
                ++mNextLater;  // done, or its template is gone
                continue;
            }
            const std::int32_t now = std::min(left, LATER_PER_FRAME - made);
            Prewarm(*blueprint, now);
            left -= now;
            made += now;
        }
    }

private:
    struct Queue {
        const Reusable* key = nullptr;
        ReusableQueue<TReusable> items;
    };

    Queue* Find(const Reusable& blueprint) {
        for (Queue& queue : mPool.value()) {
            if (queue.key == &blueprint) {
                return &queue;
            }
        }
        return nullptr;
    }

    Queue& InitializePool(const TReusable& blueprint) {
        if (Queue* queue = Find(blueprint)) {
            return *queue;
        }
        mPool.value().push_back(Queue{&blueprint, {}});
        return mPool.value().back();
    }

    TReusable& CreateNew(const TReusable& blueprint) {
        TReusable& copy = this->engine().Instantiate(blueprint);
        copy.setBlueprint(const_cast<TReusable*>(&blueprint));
        copy.Deactivate();
        return copy;
    }

    // Few enough that a frame that makes them stays well inside its budget.
    static constexpr std::int32_t LATER_PER_FRAME = 4;

    std::vector<PrewarmData> mPrewarmList;
    // What each prewarm entry still has to make, and the entry being made now.
    std::vector<std::int32_t> mLater;
    std::size_t mNextLater = 0;
    // A handful of templates per pool: a list beats a hash map here.
    Transient<std::vector<Queue>> mPool;
};

}  // namespace vorlix
