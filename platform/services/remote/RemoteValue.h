#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vorlix {

// Where a remote configuration value came from.
enum class RemoteValueSource {
    Static,   // nothing fetched and no in-app default: the service's static fallback
    Default,  // an in-app default registered with the service
    Remote,   // fetched and activated
};

// A value as the remote configuration service holds it: text, converted on request the way
// such services do. The static fallback is the empty text (false, 0, 0.0, "").
class RemoteValue {
public:
    RemoteValue() = default;
    RemoteValue(RemoteValueSource source, std::string text)
        : mSource(source), mText(std::move(text)) {}

    RemoteValueSource source() const { return mSource; }
    const std::string& text() const { return mText; }

    // "true", "1", "yes", "on" (any case) are true; everything else is false.
    bool AsBool() const;
    // A whole number, or a decimal number cut toward zero and held to the 64-bit range; 0
    // when the text is not a number.
    std::int64_t AsLong() const;
    // 0.0 when the text is not a finite number.
    double AsDouble() const;
    const std::string& AsString() const { return mText; }

private:
    RemoteValueSource mSource = RemoteValueSource::Static;
    std::string mText;
};

}  // namespace vorlix
