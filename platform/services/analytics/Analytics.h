#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/EngineSystem.h"
#include "platform/services/analytics/AnalyticsRecord.h"
#include "platform/engine/LaterFrameCalls.h"

namespace vorlix {

enum class AttributionEnvironment { Sandbox, Production };

// The attribution service's app secret: an id and four numbers. It only ever lives in memory.
struct AttributionSecret {
    std::uint32_t id = 0;
    std::array<std::uint32_t, 4> info{};

    // "ID,N1,N2,N3,N4" (decimal, spaces allowed around the commas); none when malformed.
    static std::optional<AttributionSecret> Parse(std::string_view text);
};

struct AttributionSettings {
    std::string appToken;  // empty: attribution is off
    AttributionEnvironment environment = AttributionEnvironment::Production;
    bool verboseLogging = false;
    std::optional<AttributionSecret> appSecret;
    std::function<void(const std::string& link)> onDeferredDeepLink;
    std::function<void(int value)> onConversionValue;
};

// The analytics services behind one system: the engine's analytics, the event analytics
// service and the attribution service. Events go to Write, one record per event; a service
// that cannot take them only loses them. Attribution is off until started with an app token;
// without one it says so once and drops its events. Attribution callbacks arrive on the main
// thread at the start of a later frame.
class Analytics : public EngineSystem {
public:
    static constexpr std::size_t APP_TOKEN_LENGTH = 12;

    // The engine's analytics: a custom event with its data.
    void EngineEvent(std::string_view name, const AnalyticsParams& params = {});
    // The event analytics service.
    void LogEvent(std::string_view name, const AnalyticsParams& params = {});
    // The attribution service.
    void StartAttribution(AttributionSettings settings);
    void TrackAttribution(std::string_view eventToken, const AnalyticsParams& callbackParams);
    bool attributionStarted() const { return mAttributionStarted; }
    bool attributionOn() const { return mAttributionOn; }
    // Deletes every record kept on this device (the player withdrew consent).
    virtual void DeleteRecorded() {}

    // What the attribution service's back end reports (on a phone, from the install's
    // referrer); the desktop never gets either on its own, tests and scripts call these.
    void DeliverDeferredDeepLink(std::string link);
    void DeliverConversionValue(int value);

    void OnFrameBegin(Engine&) override { mCallbacks.RunPosted(); }

    // A time as ISO 8601 in UTC with milliseconds: 2026-12-23T22:43:34.123Z.
    static std::string Iso8601(std::chrono::system_clock::time_point time);
    static void Iso8601(std::chrono::system_clock::time_point time, std::string& out);
    static std::string Now() { return Iso8601(std::chrono::system_clock::now()); }

protected:
    virtual void Write(AnalyticsChannel channel, const AnalyticsRecord& record) = 0;

private:
    void Send(AnalyticsChannel channel, std::string_view event, const AnalyticsParams& params);
    void DropAttribution();

    AttributionSettings mAttribution;
    AnalyticsRecord mRecord;  // the event being written; events come from the main thread
    LaterFrameCalls mCallbacks;
    bool mAttributionStarted = false;
    bool mAttributionOn = false;
    bool mDropReported = false;
};

}  // namespace vorlix
