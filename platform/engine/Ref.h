#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Tracked.h"

namespace vorlix {

namespace detail {

// While a template is being copied, every Ref that the copy constructors make registers
// here; once the whole copy exists, Refs that point into the original are pointed at the
// matching part of the copy.
class CloneMap {
public:
    void Add(const Tracked* original, Tracked* copy) { mPairs.push_back({original, copy}); }
    void Seal();
    Tracked* Find(const Tracked* original) const;

private:
    std::vector<std::pair<const Tracked*, Tracked*>> mPairs;
};

struct RefFixup {
    void* ref;
    void (*fix)(void* ref, const CloneMap& map);
};

class CloneContext {
public:
    static bool Active() { return sActive != nullptr; }
    static void Register(void* ref, void (*fix)(void*, const CloneMap&));
    static void Unregister(void* ref);

    CloneContext();
    ~CloneContext();
    CloneContext(const CloneContext&) = delete;
    CloneContext& operator=(const CloneContext&) = delete;
    // Points the registered Refs at the copy; ends the context.
    void Apply(const CloneMap& map);

private:
    static CloneContext* sActive;
    CloneContext* mPrevious;
    std::vector<RefFixup> mFixups;
};

}  // namespace detail

// A weak reference to a game object or component. It reads as none once the engine has
// destroyed the target (also after the engine itself is gone). Refs inside a template that
// point into the same template are re-pointed at the copy when the template is copied.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    Ref(T& target) { Assign(&target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other)
        : mPtr(other.mPtr), mSlot(other.mSlot), mGeneration(other.mGeneration) {
        Track();
    }
    Ref(const Ref& other) : mPtr(other.mPtr), mSlot(other.mSlot), mGeneration(other.mGeneration) {
        Track();
    }
    Ref(Ref&& other) noexcept
        : mPtr(other.mPtr), mSlot(other.mSlot), mGeneration(other.mGeneration) {
        Track();
    }
    Ref& operator=(const Ref& other) {
        mPtr = other.mPtr;
        mSlot = other.mSlot;
        mGeneration = other.mGeneration;
        Track();
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept { return *this = static_cast<const Ref&>(other); }
    Ref& operator=(T* target) {
        Assign(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    ~Ref() {
        if (detail::CloneContext::Active()) {
            detail::CloneContext::Unregister(this);
        }
    }

    T* get() const {
        return mPtr != nullptr && detail::SlotTable::Alive(mSlot, mGeneration) ? mPtr : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { mPtr = nullptr; }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    template <typename U>
    friend class Ref;

    void Assign(T* target) {
        mPtr = target;
        if (target != nullptr) {
            const Tracked& tracked = *target;
            mSlot = tracked.trackingSlot();
            mGeneration = tracked.trackingGeneration();
        }
        Track();
    }
    void Track() {
        if (mPtr != nullptr && detail::CloneContext::Active()) {
            detail::CloneContext::Register(this, &Ref::FixUp);
        }
    }
    static void FixUp(void* self, const detail::CloneMap& map) {
        Ref& ref = *static_cast<Ref*>(self);
        if (ref.mPtr == nullptr) {
            return;
        }
        const Tracked* original = ref.mPtr;
        if (Tracked* copy = map.Find(original)) {
            ref.mPtr = static_cast<T*>(copy);
            ref.mSlot = copy->trackingSlot();
            ref.mGeneration = copy->trackingGeneration();
        }
    }

    T* mPtr = nullptr;
    std::uint32_t mSlot = 0;
    std::uint32_t mGeneration = 0;
};

}  // namespace vorlix
