#include "board/ColorConfigManager.h"

#include <string>

#include "platform/base/Log.h"

namespace vorlix {

const ColorConfig& ColorConfigManager::GetColorConfig(int levelID) const {
    static const ColorConfig fallback;
    if (mColorConfigs.empty()) {
        Log::Error("ColorConfigManager: no colour sets; level " + std::to_string(levelID) +
                   " is shown in white");
        return fallback;
    }
    const int n = static_cast<int>(mColorConfigs.size());
    // Level numbers are positive; a negative one still lands on a valid entry.
    const int index = ((levelID % n) + n) % n;
    return mColorConfigs[static_cast<std::size_t>(index)];
}

}  // namespace vorlix
