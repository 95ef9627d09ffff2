// The remote configuration document: the values ParseDocument keeps, written back as a
// document of strings, parse to the same values; a value kept as JSON text reads back as the
// JSON it came from; and every typed read of every value is defined.
#include <cmath>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/services/remote/RemoteConfigService.h"
#include "platform/services/remote/RemoteValue.h"

using vorlix::RemoteConfigService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorlix::fuzz::AsText(data, size);
    const std::optional<RemoteConfigService::Values> values =
        RemoteConfigService::ParseDocument(text);
    if (!values) {
        return 0;
    }
    const nlohmann::json document = nlohmann::json::parse(text);
    nlohmann::json written = nlohmann::json::object();
    for (const auto& [key, value] : *values) {
        const nlohmann::json& original = document.at(key);
        VORLIX_FUZZ_CHECK(!original.is_null(), key + " is null but was kept");
        if (!original.is_string()) {
            VORLIX_FUZZ_CHECK(nlohmann::json::parse(value, nullptr, false) == original,
                              key + ": " + value);
        }
        const vorlix::RemoteValue read(vorlix::RemoteValueSource::Remote, value);
        static_cast<void>(read.AsBool());
        static_cast<void>(read.AsLong());
        VORLIX_FUZZ_CHECK(std::isfinite(read.AsDouble()), key + ": " + value);
        written[key] = value;
    }
    const std::optional<RemoteConfigService::Values> again =
        RemoteConfigService::ParseDocument(written.dump());
    VORLIX_FUZZ_CHECK(again && *again == *values, written.dump());
    return 0;
}
