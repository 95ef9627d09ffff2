#pragma once

#include <cstdint>
#include <vector>

namespace vorlix {

namespace detail {

// Process-wide table of generations, one slot per live engine object. A Ref remembers the
// slot and the generation it saw; the slot's generation moves on when the object dies, so a
// stale Ref reads as none without the target having to know its Refs.
class SlotTable {
public:
    static std::uint32_t Acquire();
    static void Release(std::uint32_t slot);
    // Only asked about slots that were acquired, so the table exists by then.
    static bool Alive(std::uint32_t slot, std::uint32_t generation) {
        return (*sGenerations)[slot] == generation;
    }
    static std::uint32_t Generation(std::uint32_t slot) { return (*sGenerations)[slot]; }

private:
    // Never freed, so Refs in static storage stay safe to read during shutdown.
    static std::vector<std::uint32_t>* sGenerations;
    static std::vector<std::uint32_t>* sFree;
};

}  // namespace detail

// Base of everything a Ref can point at (game objects and components). A copy is a new
// identity, never an alias of the original.
class Tracked {
public:
    std::uint32_t trackingSlot() const { return mSlot; }
    std::uint32_t trackingGeneration() const { return mGeneration; }

protected:
    Tracked() : mSlot(detail::SlotTable::Acquire()) {
        mGeneration = detail::SlotTable::Generation(mSlot);
    }
    Tracked(const Tracked&) : Tracked() {}
    Tracked& operator=(const Tracked&) { return *this; }
    ~Tracked() { detail::SlotTable::Release(mSlot); }

private:
    std::uint32_t mSlot;
    std::uint32_t mGeneration;
};

}  // namespace vorlix
