#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/EngineSystem.h"

namespace vorlix {

// Identifiers and switches of the outside services: web links, the leaderboard, the cloud
// folder, the online services' server, the remote configuration source, the attribution tokens, and the local game
// services' test switches. Defaults come from the game's `assets/config.json`; a
// `config.json` in the data folder overrides any key. A file that cannot be read, and a key
// whose value has the wrong type, are logged and ignored key by key: the game always starts.
//
// The attribution secret is never in the game's own file: it comes from the user's file or
// the environment (VORLIX_ATTRIBUTION_SECRET, which wins, read at start and removed from the
// environment), and it is never logged or written.
class ServiceConfig : public EngineSystem {
public:
    static constexpr const char* FILE_NAME = "config.json";
    static constexpr const char* SECRET_VARIABLE = "VORLIX_ATTRIBUTION_SECRET";
    static constexpr const char* CLOUD_FOLDER = "cloud";
    // Larger files are refused: a configuration is a few hundred bytes.
    static constexpr std::size_t MAX_FILE_BYTES = 1 << 20;

    std::string leaderboardId;
    std::string shareLink;
    std::string termsUrl;
    std::string privacyUrl;
    // An http://, https:// or file:// address, or a path; empty: nothing to fetch.
    std::string remoteConfigSource;
    // Empty: <data>/cloud.
    std::string cloudFolder;
    // The online services' server (http:// or https://); empty: the local services.
    std::string servicesUrl;
    // "signIn": "ok" (default) or "fail".
    bool signInFails = false;
    double signInDelaySeconds = 0.0;
    std::string attributionAppToken;
    std::map<std::string, std::string, std::less<>> attributionEventTokens;
    std::string attributionSecret;

    // The secret in the environment, removed from it so that no program the game starts
    // inherits it. Called once at start, before any thread: empty when there is none.
    static std::string TakeSecretFromEnvironment();

    // The game's defaults from `assetsDir`, the user's file from `dataDir`, then the secret
    // taken from the environment (which wins when not empty). Either folder may be empty (no
    // file there).
    static ServiceConfig Load(const std::filesystem::path& assetsDir,
                              const std::filesystem::path& dataDir,
                              const std::string& environmentSecret = {});

    // Applies one JSON document; `origin` names it in log lines. `userFile` allows the keys
    // that only the player may set (the secret). Returns false when the text is not a JSON
    // object (nothing applied).
    bool Apply(std::string_view json, std::string_view origin, bool userFile);

    // The cloud folder: `cloudFolder` when set (relative to `dataDir` if relative), else
    // `dataDir`/cloud.
    std::filesystem::path CloudPath(const std::filesystem::path& dataDir) const;

private:
    void ApplyFile(const std::filesystem::path& file, bool userFile);
};

}  // namespace vorlix
