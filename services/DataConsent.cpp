/*
 * Keeps the player's consent in the preferences and acts on a refusal. Granted reads the stored
 * value afresh on each call, so an answer takes effect at the next check.
 */
#include "services/DataConsent.h"

#include "flow/PlayerPrefsService.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/analytics/Analytics.h"

namespace vorlix {

bool DataConsent::Granted() {
    const Engine* engine = Engine::Current();
    // No engine or no answer yet counts as a refusal.
    return engine != nullptr && engine->prefs().HasKey(PREF_KEY) &&
           engine->prefs().GetInt(PREF_KEY) == 1;
}

void DataConsent::Answer(Engine& engine, bool accepted) {
    PrefsStore& prefs = engine.prefs();
    // Must be read before SetInt, after which the key always exists.
    const bool firstAnswer = !prefs.HasKey(PREF_KEY);
    prefs.SetInt(PREF_KEY, accepted ? 1 : 0);
    if (accepted) {
        return;
    }
    if (firstAnswer) {
        prefs.SetInt(PlayerPrefsService::AUTO_AUTHENTICATE_KEY, 0);
    }
    if (Analytics* analytics = engine.GetSystem<Analytics>()) {
        analytics->DeleteRecorded();
    }
    Log::Info("Data use refused: nothing is recorded; what was recorded here is deleted");
}

}  // namespace vorlix
