#pragma once

#include <vector>

#include "screen/ColorConfig.h"
#include "platform/engine/SingletonBehaviour.h"

namespace vorlix {

// The colour sets of the levels, in order; a level shows entry levelID mod n.
class ColorConfigManager : public SingletonBehaviour<ColorConfigManager> {
public:
    ColorConfigManager() = default;
    ColorConfigManager(const ColorConfigManager&) = default;

    const std::vector<ColorConfig>& colorConfigs() const { return mColorConfigs; }
    void setColorConfigs(std::vector<ColorConfig> configs) { mColorConfigs = std::move(configs); }

    // The same entry object every time. With no sets at all, an all-white set (logged).
    const ColorConfig& GetColorConfig(int levelID) const;

private:
    std::vector<ColorConfig> mColorConfigs;
};

}  // namespace vorlix
