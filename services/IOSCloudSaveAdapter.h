#pragma once

#include <string>
#include <utility>
#include <vector>

#include "services/ICloudSaveAdapter.h"

namespace vorlix {

// The other mobile platform's cloud save: declared for its build, it does nothing and never
// raises OnSaveLoaded.
class IOSCloudSaveAdapter : public ICloudSaveAdapter {
public:
    void Initialize(const std::string&) override {}
    void SaveGame(std::int32_t) override {}
    const SaveLoaded& OnSaveLoaded() const override { return mOnSaveLoaded; }
    void setOnSaveLoaded(SaveLoaded onSaveLoaded) override { mOnSaveLoaded = std::move(onSaveLoaded); }
    // Its platform's notice that keys of the cloud store changed elsewhere.
    void CloudDataChanged(const std::vector<std::string>&) {}
    void OnSave() {}

private:
    SaveLoaded mOnSaveLoaded;
};

}  // namespace vorlix
