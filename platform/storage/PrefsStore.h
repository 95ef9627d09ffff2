#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlix {

// The persisted key-value preferences: integers and strings under text keys. Backed by
// `prefs.json` in a data folder, a flat JSON object a person can read, replaced atomically on
// every write (temporary file in the same folder, write, fsync, rename), so an interrupted
// write leaves the previous complete file. A file that cannot be read as such an object is
// moved aside as `prefs.json.corrupt-YYYYMMDD-HHMMSS`, logged as an error, and the store
// starts from defaults. An object with values the store cannot hold (not a 32-bit integer,
// not a UTF-8 string) loses only those, each logged by key: the file is copied aside as it
// was and written again with the rest. Anything but a regular file at the path is left alone
// and the store keeps to memory. Without a folder the store lives in memory only (tests).
//
// A store on its own writes every change at once. The engine's store is batched: the engine
// writes the changes of a frame together at its end. Flush() writes now; the destructor
// flushes too, so a last change is never lost.
class PrefsStore {
public:
    using Value = std::variant<std::int32_t, std::string>;
    using Entries = std::map<std::string, Value, std::less<>>;

    static constexpr const char* FILE_NAME = "prefs.json";

    // Memory only.
    PrefsStore() = default;
    // Backed by `dataDir`/prefs.json (the folder is created when missing).
    explicit PrefsStore(std::filesystem::path dataDir);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // An integer; `defaultValue` when the key is absent or holds a string.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    void SetInt(std::string_view key, std::int32_t value);
    // A string; `defaultValue` when the key is absent or holds an integer.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    const Entries& entries() const { return mEntries; }

    // Writes unwritten changes now; true when the file holds every change (or there is no file).
    bool Flush();
    // Batched: changes wait for Flush() (the engine calls it at the end of every frame).
    bool batched() const { return mBatched; }
    void setBatched(bool batched) { mBatched = batched; }
    // Unwritten changes that no write has failed on yet (what the end of a frame writes).
    bool writeDue() const { return mVersion != mWrittenVersion && mVersion != mFailedVersion; }
    bool dirty() const { return mVersion != mWrittenVersion; }
    // False in memory-only mode, and when the file could not be read safely (then it is left
    // untouched and nothing is written).
    bool persistent() const { return mPersistent; }
    const std::filesystem::path& filePath() const { return mFile; }

private:
    void Load();
    void MoveAside(const std::string& reason);
    void KeepAsideAndRewrite(const std::vector<std::string>& dropped);
    std::filesystem::path AsideName() const;
    bool Write();
    void Changed();

    Entries mEntries;
    std::filesystem::path mDir;
    std::filesystem::path mFile;
    bool mPersistent = false;
    bool mBatched = false;
    std::uint64_t mVersion = 0;
    std::uint64_t mWrittenVersion = 0;
    std::uint64_t mFailedVersion = ~std::uint64_t{0};
    // The last write failure, logged once until it changes or a write succeeds.
    std::string mWriteError;
};

}  // namespace vorlix
