/*
 * Forwards game events to the attribution part of Analytics and passes two of its callbacks back
 * into the game. Start checks that the service exists, is not yet started and has consent, then
 * creates the shared instance and calls Init, which builds the settings and hands them over. From
 * then on SendEvent translates event names to tokens and values to text. A deferred deep link
 * re-enters through SendEvent, while a conversion value is only logged.
 */
#include "services/AttributionNumbers.h"

#include <utility>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/config/ServiceConfig.h"
#include "services/DataConsent.h"

namespace vorlix {
namespace {

// Returns a copy, so a later change to the configuration does not reach a sink already made.
// Without a configuration the map is empty and every event goes out under its own key.
std::map<std::string, std::string, std::less<>> ConfiguredTokens(const Engine& engine) {
    const auto* config = engine.GetSystem<ServiceConfig>();
    return config != nullptr ? config->attributionEventTokens
                             : std::map<std::string, std::string, std::less<>>();
}

}  // namespace

AttributionNumbers::AttributionNumbers(Engine& engine)
    : AttributionNumbers(engine, ConfiguredTokens(engine)) {}

AttributionNumbers::AttributionNumbers(Engine& engine,
                                       std::map<std::string, std::string, std::less<>> eventTokens)
    : mEngine(engine), mEventTokens(std::move(eventTokens)) {}

void AttributionNumbers::Start(Engine& engine) {
    Analytics* analytics = engine.GetSystem<Analytics>();
    // Any of these leaves sInstance as it was, so a later call, for example after the player
    // agrees, can still start the service.
    if (analytics == nullptr || analytics->attributionStarted() || !DataConsent::Granted()) {
        return;
    }
    // Set before Init runs, so instance() already answers if the service calls back while
    // starting. The assignment also destroys an instance left by an earlier engine.
    sInstance = std::make_unique<AttributionNumbers>(engine);
    sInstance->Init();
}

void AttributionNumbers::Init() {
    Analytics* analytics = mEngine.GetSystem<Analytics>();
    if (analytics == nullptr) {
        return;
    }
    const auto* config = mEngine.GetSystem<ServiceConfig>();
    AttributionSettings settings;
    settings.appToken = config != nullptr ? config->attributionAppToken : std::string();
    settings.environment = Environment;
    settings.verboseLogging = true;
    if (config != nullptr && !config->attributionSecret.empty()) {
        // Text that does not parse leaves appSecret unset, and attribution still starts without
        // it.
        settings.appSecret = AttributionSecret::Parse(config->attributionSecret);
        if (!settings.appSecret) {
            // The text itself is never repeated: it is a secret even when mistyped.
            Log::Warning(
                "[AttributionNumbers] The app secret is not an id and four numbers "
                "separated by commas; it is not used");
        }
    }
    // Both callbacks capture this, so the object has to outlive their use by the service.
    settings.onDeferredDeepLink = [this](const std::string& link) { OnDeferredDeepLink(link); };
    settings.onConversionValue = [this](int value) { OnConversionValue(value); };
    analytics->StartAttribution(std::move(settings));
    Log::Info("[AttributionNumbers] Init(): initialised");
}

void AttributionNumbers::SendEvent(const std::string& key, const NumbersData& data) {
    const auto found = mEventTokens.find(key);
    // An unknown key stands in for its token: with the single entry win -> t1, "win" is sent as
    // "t1" and "lose" as "lose".
    const std::string& token = found != mEventTokens.end() ? found->second : key;
    AnalyticsParams callbackParams;
    callbackParams.reserve(data.size());
    for (const auto& [name, value] : data) {
        callbackParams.emplace_back(name, NumbersText(value));
    }
    // Nothing without the player's consent.
    Analytics* analytics = DataConsent::Granted() ? mEngine.GetSystem<Analytics>() : nullptr;
    if (analytics == nullptr) {
        return;
    }
    analytics->TrackAttribution(token, callbackParams);
    if (found == mEventTokens.end()) {
        Log::Error("[AttributionNumbers] SendEvent(): the event token for \"" + key +
                   "\" was not found; sending may fail");
    }
}

void AttributionNumbers::OnDeferredDeepLink(const std::string& link) {
    // Takes the ordinary route, so the consent check and the token lookup apply to links too.
    SendEvent("deepSourceLinkOpen", {{"url", link}});
}

void AttributionNumbers::OnConversionValue(int value) {
    Log::Info("Conversion value update reported!");
    Log::Info("Conversion value: " + std::to_string(value));
}

}  // namespace vorlix
