/*
 * Keeps preferences in memory as integers or strings and mirrors them to one JSON file.
 * Construction loads the file; after that, reads are served from the map, and each real change
 * raises a version number and, unless batching is on, rewrites the whole file. When the folder or
 * file cannot be used, the store turns non-persistent and carries on in memory, leaving the disk
 * alone.
 */
#include "platform/PrefsStore.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/SafeFile.h"
#include "platform/Log.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

}  // namespace

// mFile is built from mDir because dataDir has already been moved from, so mDir must stay declared
// before mFile in the class.
PrefsStore::PrefsStore(fs::path dataDir) : mDir(std::move(dataDir)), mFile(mDir / FILE_NAME) {
    std::error_code error;
    fs::create_directories(mDir, error);
    if (error) {
        Log::Error("Preferences folder " + mDir.string() + " cannot be created (" +
                   error.message() + "); preferences are kept in memory only");
        return;
    }
    // Set before Load(), which may clear it again when the file can be neither read nor moved
    // aside.
    mPersistent = true;
    Load();
}

PrefsStore::~PrefsStore() {
    // Last chance to save batched changes; a failure here is only logged.
    Flush();
}

void PrefsStore::Load() {
    // Temporary files of writers that were killed mid-way hold nothing the file lacks.
    std::error_code error;
    const std::string tempPrefix = std::string(FILE_NAME) + SafeFile::TEMP_SUFFIX;
    for (const auto& entry : fs::directory_iterator(mDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(tempPrefix, 0) == 0) {
            // The process id follows the prefix: an ending of "1234" gives 1234, while one without
            // digits gives 0 and the file is kept.
            const long pid = std::strtol(name.c_str() + tempPrefix.size(), nullptr, 10);
            const bool ours = pid == ::getpid();
            // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH
            // proves it is gone; a permission error means it is alive and may still be writing.
            const bool writerGone =
                pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
            if (ours || writerGone) {
                std::error_code ignored;
                fs::remove(entry.path(), ignored);
            }
        }
    }

    // A missing file is a normal first start: the store stays empty and persistent.
    if (!fs::exists(mFile, error)) {
        return;
    }
    std::ifstream in(mFile, std::ios::binary);
    std::stringstream text;
    // Opening a directory as a stream can succeed on some platforms, so the file type is checked
    // as well.
    if (in.is_open() && fs::is_regular_file(mFile, error)) {
        text << in.rdbuf();
    }
    if (!in.is_open() || in.bad() || !fs::is_regular_file(mFile, error)) {
        Log::Error("Preferences file " + mFile.string() +
                   " cannot be read; preferences are kept in memory only and the file is left "
                   "as it is");
        mPersistent = false;
        return;
    }
    nlohmann::json json;
    try {
        // An empty file ends up here too: empty text is not valid JSON, so it is moved aside.
        json = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& exception) {
        MoveAside(exception.what());
        return;
    }
    if (!json.is_object()) {
        MoveAside("not a JSON object");
        return;
    }
    // Collected separately so that one bad value leaves mEntries empty rather than half filled.
    // For example 2147483647 is accepted, but 2147483648, 1.5 or true sends the whole file aside.
    Entries entries;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const nlohmann::json& value = it.value();
        if (value.is_string()) {
            entries.emplace(it.key(), value.get<std::string>());
        } else if (value.is_number_integer() && value >= std::numeric_limits<std::int32_t>::min() &&
                   value <= std::numeric_limits<std::int32_t>::max()) {
            entries.emplace(it.key(), value.get<std::int32_t>());
        } else {
            MoveAside("the value of \"" + it.key() + "\" is neither a 32-bit integer nor a string");
            return;
        }
    }
    mEntries = std::move(entries);
}

// After a successful move mPersistent stays true, so the next change writes a fresh file under the
// old name. Loading does not raise mVersion.
void PrefsStore::MoveAside(const std::string& reason) {
    std::error_code error;
    const fs::path target = SafeFile::MoveAside(mFile, "corrupt", error);
    if (error) {
        // Never write over what could not be read.
        Log::Error("Preferences file " + mFile.string() + " is unreadable (" + reason +
                   ") and cannot be moved aside (" + error.message() +
                   "); starting from defaults, kept in memory only");
        mPersistent = false;
        return;
    }
    Log::Error("Preferences file " + mFile.string() + " is unreadable (" + reason + "); kept as " +
               target.string() + ", starting from defaults");
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    auto it = mEntries.find(key);
    if (it == mEntries.end()) {
        return defaultValue;
    }
    // A value stored as a string is not converted; the caller gets the default, just as for a
    // missing key.
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    auto it = mEntries.find(key);
    if (it == mEntries.end()) {
        // Setting the value already held returns before Changed(), so it costs no write. A string
        // under the same key is replaced by the integer.
        mEntries.emplace(std::string(key), value);
    } else if (const auto* old = std::get_if<std::int32_t>(&it->second); old && *old == value) {
        return;
    } else {
        it->second = value;
    }
    Changed();
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = mEntries.find(key);
    if (it == mEntries.end()) {
        return std::string(defaultValue);
    }
    const auto* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    auto it = mEntries.find(key);
    if (it == mEntries.end()) {
        mEntries.emplace(std::string(key), std::string(value));
    } else if (const auto* old = std::get_if<std::string>(&it->second); old && *old == value) {
        return;
    } else {
        it->second = std::string(value);
    }
    Changed();
}

void PrefsStore::Changed() {
    ++mVersion;
    // With batching on, changes only raise the version and wait for a later Flush().
    if (!mBatched) {
        Flush();
    }
}

bool PrefsStore::HasKey(std::string_view key) const {
    return mEntries.find(key) != mEntries.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
    auto it = mEntries.find(key);
    // Deleting an absent key changes nothing and so triggers no write.
    if (it != mEntries.end()) {
        mEntries.erase(it);
        Changed();
    }
}

void PrefsStore::DeleteAll() {
    if (!mEntries.empty()) {
        mEntries.clear();
        Changed();
    }
}

bool PrefsStore::Flush() {
    if (!dirty()) {
        return true;
    }
    if (!mPersistent) {
        // In memory-only mode the version counts as written, so callers see success though nothing
        // reaches the disk.
        mWrittenVersion = mVersion;
        return true;
    }
    if (Write()) {
        mWrittenVersion = mVersion;
        return true;
    }
    // mWrittenVersion keeps its old value: if version 5 was written and 6 fails, the fields hold 5
    // and 6.
    mFailedVersion = mVersion;
    return false;
}

// Serialises the complete map each time, so deleted keys vanish from the file simply by being
// absent.
bool PrefsStore::Write() {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : mEntries) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            json[key] = *number;
        } else {
            // Anything that is not an integer must be a string here, otherwise std::get throws.
            json[key] = std::get<std::string>(value);
        }
    }
    // A string that is not UTF-8 is written with replacement characters rather than holding
    // back every other value.
    const std::string text =
        json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string error;
    if (!SafeFile::Write(mFile, text, error)) {
        Log::Error("Preferences cannot be written to " + mFile.string() + " (" + error + ")");
        return false;
    }
    return true;
}

}  // namespace vorlix
