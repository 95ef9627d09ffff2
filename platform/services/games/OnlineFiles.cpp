/*
 * Stores the online services' device key, win proofs and saved games as small files and turns
 * binary data into base64 text and back. Each reader goes through SmallFile with a size limit and
 * then checks the content before using it. Proofs and saves are JSON documents written whole
 * through AtomicFile::Replace, while the key has its own write path because of its file mode.
 * Errors go back to the caller as text, except in ReadSave, which simply returns nothing. The
 * class keeps no state besides the data folder, so each call works from what is on disk.
 */
#include "platform/services/games/OnlineFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/SmallFile.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* BASE64URL =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr const char* BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t KEY_BYTES = 32;
constexpr std::size_t MAX_FILE_BYTES = 4 << 20;

// Packs three bytes into 24 bits and writes them as four characters of six bits each: the bytes
// 77, 97, 110 become the indexes 19, 22, 5, 46, which is "TWFu". Empty input gives an empty
// string. The loop tests i + 2 < size rather than size - 2, which would wrap around for sizes
// below two.
std::string Encode(const std::uint8_t* bytes, std::size_t size, const char* alphabet, bool pad) {
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        text += alphabet[n >> 18 & 63];
        text += alphabet[n >> 12 & 63];
        text += alphabet[n >> 6 & 63];
        text += alphabet[n & 63];
    }
    // One byte is left: its 8 bits fill two characters, the last four bits being zero, so 77
    // becomes "TQ", or "TQ==" when padded.
    if (i + 1 == size) {
        const std::uint32_t n = bytes[i] << 16;
        text += alphabet[n >> 18 & 63];
        text += alphabet[n >> 12 & 63];
        if (pad) text += "==";
    } else if (i + 2 == size) {
        // Two bytes are left: 16 bits need three characters, so 77, 97 becomes "TWE", or "TWE="
        // when padded.
        const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8;
        text += alphabet[n >> 18 & 63];
        text += alphabet[n >> 12 & 63];
        text += alphabet[n >> 6 & 63];
        if (pad) text += "=";
    }
    return text;
}

// The lower bound is the length of the keys made here: 32 bytes are ten groups of three, giving 40
// characters, and two bytes over, giving 3 more without padding.
bool ValidKey(const std::string& key) {
    if (key.size() < 43 || key.size() > 128) {
        return false;
    }
    for (const char c : key) {
        // strchr also finds the terminating zero of the alphabet, so a zero byte inside the key
        // has to be refused separately.
        if (std::strchr(BASE64URL, c) == nullptr || c == '\0') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string OnlineFiles::Base64(const SavedGameData& data) {
    return Encode(data.data(), data.size(), BASE64, true);
}

// Reverses Base64. Decoding stops at the first '=', and a character outside the standard alphabet
// before it, a line break included, fails the whole text. Empty text gives empty data, not a
// failure.
std::optional<SavedGameData> OnlineFiles::FromBase64(const std::string& text) {
    SavedGameData data;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        const char* at = c != '\0' ? std::strchr(BASE64, c) : nullptr;
        if (at == nullptr) {
            return std::nullopt;
        }
        // Only the lowest bits of the buffer still matter; older ones shift out at the top, which
        // is well defined for an unsigned type. For "TQ==", T and Q leave 12 bits worth 1232;
        // shifting out the lower 4 gives 77, and those 4 are padding that is never stored.
        buffer = buffer << 6 | static_cast<std::uint32_t>(at - BASE64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            data.push_back(static_cast<std::uint8_t>(buffer >> bits & 0xFF));
        }
    }
    return data;
}

std::string OnlineFiles::DeviceKey(std::string& error) const {
    const fs::path file = Folder() / KEY_FILE;
    std::string text;
    const SmallFile::Status status = SmallFile::Read(file, 1024, text);
    if (status != SmallFile::Status::Ok && status != SmallFile::Status::Missing) {
        // Unreadable is not missing: a new key would leave the account behind.
        error = "the device key " + file.string() + " " + SmallFile::Describe(status);
        return {};
    }
    if (status == SmallFile::Status::Ok) {
        // The file is written with a line break at its end, which is not part of the key and would
        // fail ValidKey.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (ValidKey(text)) {
            return text;
        }
        // A damaged key would sign in to no account: keep it aside and make a new one.
        std::error_code ignored;
        // A failed rename does not matter here: the new key is renamed over the same path further
        // down.
        fs::rename(file, AtomicFile::AsideName(file, "damaged"), ignored);
    }
    std::error_code made;
    // The result is not checked because a folder that is still absent makes the open below fail,
    // and that failure is reported.
    fs::create_directories(Folder(), made);
    std::random_device device;
    std::uint8_t bytes[KEY_BYTES];
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(device());
    }
    const std::string key = Encode(bytes, KEY_BYTES, BASE64URL, false) + "\n";
    // Made with mode 0600 from the start: the key is never readable by others, not even for a
    // moment. The data folder's lock keeps a second copy of the game from making one too.
    const fs::path temp = file.string() + AtomicFile::TEMP_SUFFIX + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "the device key " + file.string() + " cannot be made: " + std::strerror(errno);
        return {};
    }
    // The bytes are flushed to disk before the rename, so that after a crash the final name does
    // not stand for a file whose content never got there.
    const bool written = AtomicFile::WriteAll(fd, key) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        error = "the device key " + file.string() + " cannot be written: " + std::strerror(errno);
        ::unlink(temp.c_str());
        return {};
    }
    // The caller gets the key without the line break, the same text a later call reads back from
    // the file.
    return key.substr(0, key.size() - 1);
}

// A missing file is the normal empty case and sets no error. In the other failures `error` is set
// and the list is empty, so a caller tells the two apart by `error`.
std::vector<OnlineFiles::Proof> OnlineFiles::ReadProofs(std::string& error) const {
    std::vector<Proof> proofs;
    std::string text;
    const fs::path file = Folder() / PROOFS_FILE;
    const SmallFile::Status status = SmallFile::Read(file, MAX_FILE_BYTES, text);
    if (status == SmallFile::Status::Missing) {
        return proofs;
    }
    // Parsing without exceptions gives a discarded value for bad JSON. An unreadable file is given
    // the same value, so the one is_array test below covers both.
    const json document = status == SmallFile::Status::Ok
                              ? json::parse(std::string_view(text), nullptr, false)
                              : json(json::value_t::discarded);
    if (!document.is_array()) {
        error = file.string() + " cannot be read; it is kept aside";
        std::error_code ignored;
        fs::rename(file, AtomicFile::AsideName(file, "damaged"), ignored);
        return proofs;
    }
    for (const json& entry : document) {
        // The contains checks must come first: operator[] on a const json object requires the key
        // to exist. A malformed entry is skipped and the others are still loaded.
        if (!entry.is_object() || !entry.contains("level") || !entry["level"].is_number_integer() ||
            !entry.contains("moves") || !entry["moves"].is_array()) {
            continue;
        }
        Proof proof;
        proof.level = entry["level"].get<std::int32_t>();
        for (const json& move : entry["moves"]) {
            if (move.is_string()) {
                proof.moves.push_back(move.get<std::string>());
            }
        }
        proofs.push_back(std::move(proof));
    }
    return proofs;
}

// Replaces the whole file, so `proofs` has to be the complete list; its order is the order
// ReadProofs returns.
bool OnlineFiles::WriteProofs(const std::vector<Proof>& proofs, std::string& error) const {
    json document = json::array();
    for (const Proof& proof : proofs) {
        document.push_back({{"level", proof.level}, {"moves", proof.moves}});
    }
    std::error_code ignored;
    fs::create_directories(Folder(), ignored);
    return AtomicFile::Replace(Folder() / PROOFS_FILE, document.dump() + "\n", error);
}

fs::path OnlineFiles::SaveFile(const std::string& name) const {
    return mDataDir / "saves" / FOLDER / (name + ".json");
}

// Returns nothing when the file is missing, unreadable or not a JSON object, without telling
// which. Fields absent from the object take their defaults.
std::optional<OnlineFiles::Save> OnlineFiles::ReadSave(const std::string& name) const {
    std::string text;
    if (SmallFile::Read(SaveFile(name), MAX_FILE_BYTES, text) != SmallFile::Status::Ok) {
        return std::nullopt;
    }
    const json document = json::parse(std::string_view(text), nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    Save save;
    save.server = document.value("server", "");
    save.account = document.value("account", std::int64_t{0});
    save.version = document.value("version", std::int64_t{0});
    save.modified = document.value("modified", "");
    save.data = FromBase64(document.value("data", "")).value_or(SavedGameData());
    // WriteSave stores null here when no commit waits, which is not an integer, so pendingBase
    // stays empty and pendingData is not looked at.
    if (document.contains("pendingBase") && document["pendingBase"].is_number_integer()) {
        save.pendingBase = document["pendingBase"].get<std::int64_t>();
        save.pendingData = FromBase64(document.value("pendingData", "")).value_or(SavedGameData());
    }
    return save;
}

bool OnlineFiles::WriteSave(const std::string& name, const Save& save, std::string& error) const {
    json document{{"server", save.server},     {"account", save.account},
                  {"version", save.version},   {"data", Base64(save.data)},
                  {"modified", save.modified}, {"pendingBase", nullptr}};
    // Tests whether a base is present, not its value: a commit made on version 0 is still written
    // as waiting.
    if (save.pendingBase) {
        document["pendingBase"] = *save.pendingBase;
        document["pendingData"] = Base64(save.pendingData);
    }
    std::error_code ignored;
    fs::create_directories(SaveFile(name).parent_path(), ignored);
    return AtomicFile::Replace(SaveFile(name), document.dump() + "\n", error);
}

}  // namespace vorlix
