#pragma once

#include "platform/engine/Component.h"

namespace vorlix {

class GameplayModel;

// Drives the remote configuration: a fetch on the first frame and then every FETCH_DELAY
// seconds of real time, an activation at every gameplay request.
class RemoteConfigController : public Component {
public:
    static constexpr float FETCH_DELAY = 600.0f;

    void OnGameplayRequest(GameplayModel& model);

    float fetchTimestamp() const { return mFetchTimestamp; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    float mFetchTimestamp = -FETCH_DELAY;
};

}  // namespace vorlix
