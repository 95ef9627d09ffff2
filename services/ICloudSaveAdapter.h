#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vorlix {

// One platform's saved games, as the cloud save uses them.
class ICloudSaveAdapter {
public:
    // Takes the level number of a saved game that was read.
    using SaveLoaded = std::function<void(std::int32_t levelID)>;

    virtual ~ICloudSaveAdapter() = default;

    virtual void Initialize(const std::string& saveName) = 0;
    virtual void SaveGame(std::int32_t levelID) = 0;
    virtual const SaveLoaded& OnSaveLoaded() const = 0;
    virtual void setOnSaveLoaded(SaveLoaded onSaveLoaded) = 0;
};

}  // namespace vorlix
