/*
 * Supplies the bookkeeping behind Ref: slots with generation counters that reveal destroyed
 * targets, and the re-pointing of Refs when a template is copied. During a copy, Refs register
 * with the active CloneContext; CloneMap pairs originals with copies, and Apply() then runs the
 * fixups against it.
 */
#include "platform/engine/Ref.h"

#include <algorithm>

namespace vorlix::detail {

std::vector<std::uint32_t>* SlotTable::sGenerations = nullptr;
std::vector<std::uint32_t>* SlotTable::sFree = nullptr;
CloneContext* CloneContext::sActive = nullptr;

std::uint32_t SlotTable::Acquire() {
    // Created on first use, so it does not depend on the initialization order of statics in other
    // source files.
    if (sGenerations == nullptr) {
        sGenerations = new std::vector<std::uint32_t>();
        sFree = new std::vector<std::uint32_t>();
    }
    if (!sFree->empty()) {
        std::uint32_t slot = sFree->back();
        sFree->pop_back();
        return slot;
    }
    // Generations start at 1 so that a default Ref (generation 0) never matches.
    sGenerations->push_back(1);
    return static_cast<std::uint32_t>(sGenerations->size() - 1);
}

void SlotTable::Release(std::uint32_t slot) {
    std::uint32_t& generation = (*sGenerations)[slot];
    // Refs to the old target keep the former number and stop matching, even once the slot is
    // reused. On overflow the count skips 0, which is kept for default Refs.
    if (++generation == 0) {
        generation = 1;
    }
    sFree->push_back(slot);
}

void CloneMap::Seal() {
    std::sort(mPairs.begin(), mPairs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

Tracked* CloneMap::Find(const Tracked* original) const {
    // The binary search needs Seal() to have run after the last Add().
    auto it =
        std::lower_bound(mPairs.begin(), mPairs.end(), original,
                         [](const auto& pair, const Tracked* key) { return pair.first < key; });
    return it != mPairs.end() && it->first == original ? it->second : nullptr;
}

CloneContext::CloneContext() : mPrevious(sActive) {
    sActive = this;
}

CloneContext::~CloneContext() {
    // After Apply() the previous context is already back, so this acts only when the copy was
    // abandoned.
    if (sActive == this) {
        sActive = mPrevious;
    }
}

void CloneContext::Register(void* ref, void (*fix)(void*, const CloneMap&)) {
    sActive->mFixups.push_back({ref, fix});
}

void CloneContext::Unregister(void* ref) {
    auto& fixups = sActive->mFixups;
    // A Ref assigned repeatedly is registered repeatedly, so all its entries must go, or Apply()
    // would write into a dead Ref. Going backwards keeps the remaining indices valid across
    // erase().
    for (std::size_t i = fixups.size(); i-- > 0;) {
        if (fixups[i].ref == ref) {
            fixups.erase(fixups.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void CloneContext::Apply(const CloneMap& map) {
    // Fixing up copies Refs around no more; leave the context first so FixUp itself does not
    // register anything.
    sActive = mPrevious;
    std::vector<RefFixup> fixups = std::move(mFixups);
    for (const RefFixup& fixup : fixups) {
        fixup.fix(fixup.ref, map);
    }
}

}  // namespace vorlix::detail
