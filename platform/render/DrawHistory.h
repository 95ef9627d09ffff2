#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlix {

// Which keys (sprite sizes, tints) were drawn on recent frames, in a fixed table that never
// allocates. A key probes a few neighbouring slots and takes the stalest when it is new;
// only a crowd of keys live on the same frame and in the same neighbourhood can push one
// out, which merely delays an exact bitmap or a tinted texture by a frame.
class DrawHistory {
public:
    // Records that `key` is drawn on `frame`; true when it was drawn on the frame before.
    bool Note(std::uint64_t key, std::uint64_t frame);

private:
    static constexpr std::size_t SLOTS = 2048;
    static constexpr std::size_t PROBES = 8;
    struct Slot {
        std::uint64_t key = 0;
        std::uint64_t frame = 0;
        bool steady = false;
        bool used = false;
    };
    std::array<Slot, SLOTS> mSlots{};
};

}  // namespace vorlix
