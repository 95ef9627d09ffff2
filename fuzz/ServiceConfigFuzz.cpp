// config.json, the player's and the game's: whatever Apply takes in, written back as a
// document of its own, applies to the same configuration, and the folders and sources it
// names can be used without failing.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/services/remote/CurlDocumentSource.h"
#include "platform/services/config/ServiceConfig.h"

using vorlix::ServiceConfig;

namespace {

nlohmann::json Written(const ServiceConfig& config) {
    return {
        {"leaderboardId", config.leaderboardId},
        {"shareLink", config.shareLink},
        {"termsUrl", config.termsUrl},
        {"privacyUrl", config.privacyUrl},
        {"remoteConfigSource", config.remoteConfigSource},
        {"cloudFolder", config.cloudFolder},
        {"signIn", config.signInFails ? "fail" : "ok"},
        {"signInDelaySeconds", config.signInDelaySeconds},
        {"attributionAppToken", config.attributionAppToken},
        {"attributionEventTokens", config.attributionEventTokens},
        {"attributionSecret", config.attributionSecret},
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlix::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorlix::fuzz::AsText(data, size);
    // The game's file first, then the player's over it, as the game loads them.
    ServiceConfig config;
    const bool applied = config.Apply(text, "game config.json", false);
    VORLIX_FUZZ_CHECK(config.attributionSecret.empty(), "the game's own file set the secret");
    config.Apply(text, "user config.json", true);
    if (!applied) {
        return 0;
    }
    VORLIX_FUZZ_CHECK(config.signInDelaySeconds >= 0.0 && config.signInDelaySeconds <= 3600.0,
                      std::to_string(config.signInDelaySeconds));

    const std::string written = Written(config).dump();
    ServiceConfig again;
    VORLIX_FUZZ_CHECK(again.Apply(written, "written", true), written);
    VORLIX_FUZZ_CHECK(Written(again) == Written(config), written + "\n" + Written(again).dump());

    const std::filesystem::path cloud = config.CloudPath("/data");
    VORLIX_FUZZ_CHECK(!cloud.empty(), written);
    // The source is only described here: a fetch would reach the network.
    const vorlix::CurlDocumentSource source(config.remoteConfigSource, "/data");
    VORLIX_FUZZ_CHECK(!source.Describe().empty(), written);
    return 0;
}
