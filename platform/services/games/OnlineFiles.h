#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/games/SavedGameTypes.h"

namespace vorlix {

// What the online services keep in the data folder:
//   online/device-key     the device key (256 random bits, base64url), mode 0600
//   online/proofs.json    won levels not yet acknowledged by the server, oldest first
//   saves/online/NAME.json  the version of a saved game last seen on the server, and a
//                           commit that has not reached it yet
// Every file is replaced atomically. Nothing here logs: callers say what went wrong.
class OnlineFiles {
public:
    static constexpr const char* FOLDER = "online";
    static constexpr const char* KEY_FILE = "device-key";
    static constexpr const char* PROOFS_FILE = "proofs.json";

    struct Proof {
        std::int32_t level = 0;
        std::vector<std::string> moves;
    };

    // A saved game as this machine knows it, for one server and account.
    struct Save {
        std::string server;
        std::int64_t account = 0;
        std::int64_t version = 0;
        SavedGameData data;
        std::string modified;
        // The server version a commit waiting here was made on; none when nothing waits.
        std::optional<std::int64_t> pendingBase;
        SavedGameData pendingData;
    };

    explicit OnlineFiles(std::filesystem::path dataDir) : mDataDir(std::move(dataDir)) {}

    const std::filesystem::path& dataDir() const { return mDataDir; }

    // The device key, made on first use; empty with `error` when it can be neither read nor
    // made.
    std::string DeviceKey(std::string& error) const;

    std::vector<Proof> ReadProofs(std::string& error) const;
    bool WriteProofs(const std::vector<Proof>& proofs, std::string& error) const;

    std::optional<Save> ReadSave(const std::string& name) const;
    bool WriteSave(const std::string& name, const Save& save, std::string& error) const;

    static std::string Base64(const SavedGameData& data);
    static std::optional<SavedGameData> FromBase64(const std::string& text);

private:
    std::filesystem::path Folder() const { return mDataDir / FOLDER; }
    std::filesystem::path SaveFile(const std::string& name) const;

    std::filesystem::path mDataDir;
};

}  // namespace vorlix
