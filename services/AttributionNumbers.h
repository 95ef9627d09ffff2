#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/services/analytics/Analytics.h"
#include "services/NumbersBase.h"

namespace vorlix {

class Engine;

// The attribution service's sink: started once when the gameplay scene is created, on no scene
// object. Events go out under their tokens from the configuration.
class AttributionNumbers : public NumbersBase {
public:
    static constexpr AttributionEnvironment Environment = AttributionEnvironment::Production;

    // The sink of `engine`'s attribution service; event names to tokens from its
    // configuration's attributionEventTokens, or as given.
    explicit AttributionNumbers(Engine& engine);
    AttributionNumbers(Engine& engine, std::map<std::string, std::string, std::less<>> eventTokens);

    // Creates the one instance and starts it, unless the engine's attribution service has
    // been started already. The instance belongs to the engine that started it last.
    static void Start(Engine& engine);
    static AttributionNumbers* instance() { return sInstance.get(); }

    void Init() override;
    void SendEvent(const std::string& key, const NumbersData& data) override;

    const std::map<std::string, std::string, std::less<>>& EventTokens() const {
        return mEventTokens;
    }

    void OnDeferredDeepLink(const std::string& link);
    void OnConversionValue(int value);

private:
    Engine& mEngine;
    const std::map<std::string, std::string, std::less<>> mEventTokens;

    static inline std::unique_ptr<AttributionNumbers> sInstance;
};

}  // namespace vorlix
