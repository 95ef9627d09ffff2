/*
 * Reads the services' settings from JSON files in layers. Load starts from the built-in defaults,
 * applies the game's file, then the user's, and finally a secret from the environment, so a later
 * layer overrides an earlier one key by key. ApplyFile deals with missing and unreadable files,
 * and Apply checks each key and sends it to a setter that changes one field. A bad value costs
 * only its own key, with a warning, and the field keeps what the layer before gave it.
 */
#include "platform/services/config/ServiceConfig.h"

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/JsonReader.h"
#include "platform/base/Log.h"
#include "platform/base/QuotedText.h"
#include "platform/storage/SmallFile.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A string_view cannot be joined to a string with +, so the messages go through this copy.
std::string Origin(std::string_view origin) {
    return std::string(origin);
}

void WrongType(std::string_view origin, const std::string& key, const char* wanted) {
    Log::Warning(Origin(origin) + ": " + QuotedText(key) + " should be " + wanted +
                 "; the key is ignored");
}

}  // namespace

// Works once per process: the variable is gone afterwards and a second call returns an empty
// string. Call it before other threads use the environment, since unsetenv is not safe alongside
// their reads.
std::string ServiceConfig::TakeSecretFromEnvironment() {
    const char* value = std::getenv(SECRET_VARIABLE);
    // Copied before the variable is removed, because the pointer from getenv may not outlive
    // unsetenv.
    std::string secret = value != nullptr ? value : "";
    // Every program the game starts (a browser for a link, a share) would inherit it.
    ::unsetenv(SECRET_VARIABLE);
    return secret;
}

// An empty folder skips its layer, so a caller can load the game's file alone or only the
// defaults.
ServiceConfig ServiceConfig::Load(const fs::path& assetsDir, const fs::path& dataDir,
                                  const std::string& environmentSecret) {
    ServiceConfig config;
    if (!assetsDir.empty()) {
        config.ApplyFile(assetsDir / FILE_NAME, false);
    }
    if (!dataDir.empty()) {
        config.ApplyFile(dataDir / FILE_NAME, true);
    }
    // An empty value counts as not given and leaves the secret from the user's file in place.
    if (!environmentSecret.empty()) {
        config.attributionSecret = environmentSecret;
    }
    return config;
}

void ServiceConfig::ApplyFile(const fs::path& file, bool userFile) {
    std::string text;
    const SmallFile::Status status = SmallFile::Read(file, MAX_FILE_BYTES, text);
    if (status == SmallFile::Status::Missing) {
        // The user's file is optional; the game's own should be there.
        if (!userFile) {
            Log::Warning(file.string() + " is missing; the services use built-in defaults");
        }
        return;
    }
    // A file that exists but cannot be used is an error for either layer, unlike a missing one;
    // the settings loaded so far stay.
    if (status != SmallFile::Status::Ok) {
        Log::Error(file.string() + " " + SmallFile::Describe(status) + "; it is ignored");
        return;
    }
    Apply(text, file.string(), userFile);
}

// False means that the text was no JSON object and nothing changed. True does not mean that every
// key was accepted: unknown keys and wrong types are only logged.
bool ServiceConfig::Apply(std::string_view text, std::string_view origin, bool userFile) {
    // A leading byte-order mark is what some editors write; it is not an error.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::string problem;
    const std::optional<json> parsed = JsonReader::Parse(text, problem);
    if (!parsed || !parsed->is_object()) {
        Log::Error(Origin(origin) + " is not a JSON object" +
                   (parsed ? std::string() : " (" + problem + ")") + "; it is ignored");
        return false;
    }
    const json& document = *parsed;

    using Setter = std::function<void(const std::string& key, const json& value)>;
    // Makes the setter for a plain string field. It holds a reference to the field of this object,
    // which is fine because the setters live no longer than this call.
    const auto text_ = [&](std::string& field) -> Setter {
        return [&field, origin](const std::string& key, const json& value) {
            if (!value.is_string()) {
                return WrongType(origin, key, "a string");
            }
            field = value.get<std::string>();
        };
    };
    // The keys view string literals, so they stay valid without being copied. A new setting needs
    // an entry here, or its key is reported as unknown.
    const std::map<std::string_view, Setter> setters = {
        {"leaderboardId", text_(leaderboardId)},
        {"shareLink", text_(shareLink)},
        {"termsUrl", text_(termsUrl)},
        {"privacyUrl", text_(privacyUrl)},
        {"remoteConfigSource", text_(remoteConfigSource)},
        {"cloudFolder", text_(cloudFolder)},
        {"servicesUrl",
         [this, origin](const std::string& key, const json& value) {
             const std::string text = value.is_string() ? value.get<std::string>() : "";
             if (!value.is_string() ||
                 (!text.empty() && text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0)) {
                 return WrongType(origin, key, "an http:// or https:// address, or empty");
             }
             // Empty is accepted on purpose: a user's file can blank the address set by the game's
             // file, and InstallPlatformServices then chooses the local game services.
             servicesUrl = text;
         }},
        {"attributionAppToken", text_(attributionAppToken)},
        {"signIn",
         [this, origin](const std::string& key, const json& value) {
             // Case matters: "OK" is refused like any other word, and signInFails keeps its
             // earlier value.
             if (!value.is_string() || (value != "ok" && value != "fail")) {
                 return WrongType(origin, key, "\"ok\" or \"fail\"");
             }
             signInFails = value == "fail";
         }},
        {"signInDelaySeconds",
         [this, origin](const std::string& key, const json& value) {
             // An hour is far beyond any test; larger values are typing errors.
             if (!value.is_number() || !(value.get<double>() >= 0.0) ||
                 value.get<double>() > 3600.0) {
                 return WrongType(origin, key, "a number of seconds from 0 to 3600");
             }
             signInDelaySeconds = value.get<double>();
         }},
        {"attributionEventTokens",
         [this, origin](const std::string& key, const json& value) {
             if (!value.is_object()) {
                 return WrongType(origin, key, "an object of event names to tokens");
             }
             // Tokens merge by name instead of replacing the whole map: if the game's file names
             // events A and B and the user's file only B, A keeps its token and B takes the
             // user's.
             for (const auto& [name, token] : value.items()) {
                 if (!token.is_string()) {
                     WrongType(origin, key + "." + name, "a string");
                     // One bad token does not cost the others; the loop goes on with the next
                     // name.
                     continue;
                 }
                 attributionEventTokens[name] = token.get<std::string>();
             }
         }},
        {"attributionSecret",
         [this, origin, userFile](const std::string& key, const json& value) {
             // The game's own file is committed; a secret never belongs there.
             if (!userFile) {
                 Log::Warning(Origin(origin) + ": " + QuotedText(key) +
                              " belongs in the user's config.json or the environment; ignored");
                 // Returns before the value is looked at, and the warning names only the key, so
                 // the secret does not reach the log.
                 return;
             }
             if (!value.is_string()) {
                 return WrongType(origin, key, "a string");
             }
             attributionSecret = value.get<std::string>();
         }},
    };

    for (const auto& [key, value] : document.items()) {
        const auto setter = setters.find(key);
        if (setter == setters.end()) {
            Log::Warning(Origin(origin) + ": unknown key " + QuotedText(key) + " is ignored");
            continue;
        }
        setter->second(key, value);
    }
    return true;
}

// A relative cloudFolder is taken from the data folder, not from the working directory: "sync"
// gives dataDir/sync, while an absolute path is used as it is.
fs::path ServiceConfig::CloudPath(const fs::path& dataDir) const {
    if (cloudFolder.empty()) {
        return dataDir / CLOUD_FOLDER;
    }
    const fs::path folder(cloudFolder);
    return folder.is_absolute() ? folder : dataDir / folder;
}

}  // namespace vorlix
