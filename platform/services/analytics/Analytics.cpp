/*
 * Turns each event into a time-stamped record and hands it to the subclass's Write under its
 * channel. EngineEvent and LogEvent always pass through Send, while TrackAttribution does so only
 * after StartAttribution has accepted a well-formed app token. All channels share one mRecord, so
 * events must not be sent from several threads at once. What the attribution back end reports
 * travels the other way: the Deliver methods queue it in mCallbacks, and OnFrameBegin runs the
 * queue.
 */
#include "platform/services/analytics/Analytics.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

// Compares the exact length first, then allows ASCII a to z and 0 to 9 only, so an upper-case
// letter or a stray space fails the token.
bool IsTokenText(std::string_view token, std::size_t length) {
    if (token.size() != length) {
        return false;
    }
    for (const char c : token) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// Builds the result only after all five numbers have parsed, so a caller gets a complete secret or
// none.
std::optional<AttributionSecret> AttributionSecret::Parse(std::string_view text) {
    std::array<std::uint32_t, 5> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t comma = text.find(',');
        // A comma must follow each of the first four parts and must not follow the fifth:
        // "1,2,3,4" fails at i = 3 and "1,2,3,4,5,6" at i = 4.
        if ((comma == std::string_view::npos) != (i + 1 == numbers.size())) {
            return std::nullopt;
        }
        const std::string_view part = Trimmed(text.substr(0, comma));
        const auto [end, error] =
            std::from_chars(part.data(), part.data() + part.size(), numbers[i]);
        // from_chars stops at the first character that is not a digit, so the end is compared to
        // reject "12x"; a number above 4294967295 comes back as an error.
        if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
            return std::nullopt;
        }
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    AttributionSecret secret;
    secret.id = numbers[0];
    for (std::size_t i = 0; i < secret.info.size(); ++i) {
        secret.info[i] = numbers[i + 1];
    }
    return secret;
}

std::string Analytics::Iso8601(std::chrono::system_clock::time_point now) {
    std::string text;
    Iso8601(now, text);
    return text;
}

// Replaces the contents of out. The fraction is padded to three digits, so 7 ms past the second is
// written as ".007Z".
void Analytics::Iso8601(std::chrono::system_clock::time_point now, std::string& out) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%.*s.%03dZ", static_cast<int>(length), text,
                  static_cast<int>(millis < 0 ? millis + 1000 : millis));
    out.assign(withMillis);
}

void Analytics::EngineEvent(std::string_view name, const AnalyticsParams& params) {
    Send(AnalyticsChannel::Engine, name, params);
}

void Analytics::LogEvent(std::string_view name, const AnalyticsParams& params) {
    Send(AnalyticsChannel::Events, name, params);
}

void Analytics::Send(AnalyticsChannel channel, std::string_view event,
                     const AnalyticsParams& params) {
    // Into the record kept from the last event: its strings and list keep their capacity.
    Iso8601(std::chrono::system_clock::now(), mRecord.time);
    mRecord.event.assign(event);
    mRecord.params = params;
    // Write gets a reference to the shared record, which the next event overwrites; an
    // implementation that keeps events has to copy it, as RecordedAnalytics does.
    Write(channel, mRecord);
}

void Analytics::StartAttribution(AttributionSettings settings) {
    if (mAttributionStarted) {
        Log::Warning("Attribution: already started; the second start is ignored");
        return;
    }
    // Set before the token is checked, so a start refused for its token also uses up the one start
    // allowed.
    mAttributionStarted = true;
    mAttribution = std::move(settings);
    if (mAttribution.appToken.empty()) {
        Log::Info("Attribution is off: no app token is configured; its events are dropped");
        mDropReported = true;
        return;
    }
    if (!IsTokenText(mAttribution.appToken, APP_TOKEN_LENGTH)) {
        Log::Error(
            "Attribution is off: the app token is not 12 lower-case letters and digits; "
            "its events are dropped");
        mDropReported = true;
        return;
    }
    mAttributionOn = true;
    if (mAttribution.verboseLogging) {
        // The secret is never named, only whether there is one.
        Log::Info(std::string("Attribution started: app token ") + mAttribution.appToken +
                  ", environment " +
                  (mAttribution.environment == AttributionEnvironment::Production ? "production"
                                                                                  : "sandbox") +
                  ", app secret " + (mAttribution.appSecret ? "set" : "not set"));
    }
}

// Speaks only when no start was attempted: a refused start has logged its own reason and set
// mDropReported, which keeps this silent.
void Analytics::DropAttribution() {
    if (!mDropReported) {
        Log::Info("Attribution is off: it was never started; its events are dropped");
        mDropReported = true;
    }
}

void Analytics::TrackAttribution(std::string_view eventToken,
                                 const AnalyticsParams& callbackParams) {
    if (!mAttributionOn) {
        return DropAttribution();
    }
    Send(AnalyticsChannel::Attribution, eventToken, callbackParams);
}

void Analytics::DeliverDeferredDeepLink(std::string link) {
    // A report that comes before attribution is on, or with no handler set, is dropped here and
    // not kept for later.
    if (!mAttributionOn || !mAttribution.onDeferredDeepLink) {
        return;
    }
    // The closure owns its copy of the link, since it runs after this call has returned. It may
    // hold this because the queue is a member and is destroyed with the object.
    mCallbacks.Post([this, link = std::move(link)] {
        if (mAttribution.onDeferredDeepLink) {
            mAttribution.onDeferredDeepLink(link);
        }
    });
}

void Analytics::DeliverConversionValue(int value) {
    if (!mAttributionOn || !mAttribution.onConversionValue) {
        return;
    }
    mCallbacks.Post([this, value] {
        if (mAttribution.onConversionValue) {
            mAttribution.onConversionValue(value);
        }
    });
}

}  // namespace vorlix
