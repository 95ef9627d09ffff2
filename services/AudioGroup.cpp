/*
 * Picks one clip of a group at random, or returns an unset clip for an empty group.
 */
#include "services/AudioGroup.h"

#include "platform/base/Log.h"
#include "platform/base/Random.h"

namespace vorlix {

SoundClip AudioGroup::GetRandom() const {
    if (clips.empty()) {
        Log::Warning("AudioGroup: no clips to choose from");
        return nullptr;
    }
    // Three clips give the bounds 0 and 3; the upper one must be exclusive, as the last index is
    // 2.
    const auto r = Random::Shared().Range(0, static_cast<std::int32_t>(clips.size()));
    return clips[static_cast<std::size_t>(r)];
}

}  // namespace vorlix
