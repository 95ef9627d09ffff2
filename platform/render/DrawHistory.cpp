#include "platform/render/DrawHistory.h"

namespace vorlix {

bool DrawHistory::Note(std::uint64_t key, std::uint64_t frame) {
    // Keys differ in a few high bits only, so they are mixed well before indexing.
    std::uint64_t h = key;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    Slot* victim = nullptr;
    for (std::size_t i = 0; i < PROBES; ++i) {
        Slot& slot = mSlots[(h + i) & (SLOTS - 1)];
        if (slot.used && slot.key == key) {
            if (slot.frame != frame) {
                slot.steady = slot.frame + 1 == frame;
                slot.frame = frame;
            }
            return slot.steady;
        }
        if (!victim || (victim->used && (!slot.used || slot.frame < victim->frame))) {
            victim = &slot;
        }
    }
    *victim = {key, frame, false, true};
    return false;
}

}  // namespace vorlix
