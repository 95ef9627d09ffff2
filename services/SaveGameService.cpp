/*
 * Creates the Android cloud save adapter, gives it the levels to write and raises an event for the
 * levels it reads. Without an adapter a save is only logged.
 */
#include "services/SaveGameService.h"

#include "platform/base/Log.h"
#include "platform/engine/Ref.h"
#include "services/AndroidCloudSaveAdapter.h"

namespace vorlix {

void SaveGameService::OnCreated() {
    auto adapter = std::make_shared<AndroidCloudSaveAdapter>(engine());
    Ref<SaveGameService> self(this);
    // The callback holds a Ref and checks it, as a level may arrive once the service is gone.
    adapter->setOnSaveLoaded([self](std::int32_t levelID) {
        if (SaveGameService* service = self.get()) {
            service->OnSave(levelID);
        }
    });
    // The callback is set first, so a level read during initialization is not lost.
    adapter->Initialize(mSavedGameName);
    mAdapter.value() = std::move(adapter);
}

void SaveGameService::OnDestroyed() {
    mAdapter.value().reset();
}

void SaveGameService::SaveGame(std::int32_t levelID) {
    Log::Info("SaveGameService.SaveGame()");
    if (mAdapter.value()) {
        mAdapter.value()->SaveGame(levelID);
    }
}

void SaveGameService::OnSave(std::int32_t levelID) {
    if (OnSaveLoaded.HasSubscribers()) {
        OnSaveLoaded.Raise(levelID);
    }
}

}  // namespace vorlix
