/*
 * Keeps integer and string preferences in a map and mirrors them to one JSON file. The constructor
 * loads the file; setters and deletes alter the map and go through Changed(), which raises a
 * version number, and Flush() writes the whole map when that number differs from the last written
 * one. A file with damage is copied or moved aside before a write may replace it. When that fails,
 * mPersistent goes false and the store carries on in memory.
 */
#include "platform/storage/PrefsStore.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/JsonInt32.h"
#include "platform/base/JsonReader.h"
#include "platform/base/Log.h"
#include "platform/base/QuotedText.h"
#include "platform/base/Utf8.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/SmallFile.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// `text` with every byte that is not part of UTF-8 written as the escape of NUL.
std::string MarkInvalidUtf8(const std::string& text, bool& changed) {
    changed = false;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        // A malformed byte decodes as U+FFFD alone; the real U+FFFD takes three.
        if (DecodeUtf8(text, i) == 0xFFFD && i - start == 1) {
            // Six ASCII characters, not a NUL byte: inside a JSON string they parse to one NUL
            // character. A string with the bytes 61 FF 62 comes back as a, NUL, b, and Load knows
            // the damage by that NUL.
            out += "\\u0000";
            changed = true;
        } else {
            out.append(text, start, i - start);
        }
    }
    return out;
}

std::string Describe(const nlohmann::json& value) {
    if (value.is_object()) {
        return "an object";
    }
    if (value.is_array()) {
        return "an array";
    }
    if (value.is_boolean()) {
        return "a boolean";
    }
    if (value.is_null()) {
        return "null";
    }
    if (value.is_number_float()) {
        return "a number that is not an integer";
    }
    return "an integer beyond 32 bits";
}

}  // namespace

// mFile is built from mDir because dataDir has been moved from by then; this relies on mDir being
// declared before mFile.
PrefsStore::PrefsStore(fs::path dataDir) : mDir(std::move(dataDir)), mFile(mDir / FILE_NAME) {
    std::error_code error;
    fs::create_directories(mDir, error);
    if (error) {
        Log::Error("Preferences folder " + mDir.string() + " cannot be created (" +
                   error.message() + "); preferences are kept in memory only");
        return;
    }
    // Set before Load, which may clear it again, and whose rewrite after dropped values goes
    // through Flush and would write nothing while this is false.
    mPersistent = true;
    Load();
}

// Flush tests dirty(), not writeDue(), so a change whose earlier write failed gets one more try
// here.
PrefsStore::~PrefsStore() {
    Flush();
}

void PrefsStore::Load() {
    AtomicFile::RemoveStaleTemps(mFile);
    // Anything but a regular file (a pipe would block the open, a folder reads as nothing) is
    // left alone.
    std::string text;
    const SmallFile::Status status = SmallFile::Read(mFile, text);
    if (status == SmallFile::Status::Missing) {
        return;
    }
    if (status != SmallFile::Status::Ok) {
        Log::Error("Preferences file " + mFile.string() + " " + SmallFile::Describe(status) +
                   "; preferences are kept in memory only and the file is left as it is");
        mPersistent = false;
        return;
    }
    // Bytes that are not UTF-8 would fail the whole parse; they become NUL characters, which
    // only the values that held them carry.
    bool hadInvalidBytes = false;
    const std::string source = MarkInvalidUtf8(text, hadInvalidBytes);
    std::string problem;
    std::optional<nlohmann::json> parsed = JsonReader::Parse(source, problem);
    if (!parsed) {
        // Not only syntax: a number beyond any double and a nesting no file of ours has too.
        MoveAside(problem);
        return;
    }
    const nlohmann::json json = std::move(*parsed);
    if (!json.is_object()) {
        MoveAside("not a JSON object");
        return;
    }
    Entries entries;
    std::vector<std::string> dropped;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& value = it.value();
        // A NUL counts as damage only when bytes were replaced: a file of valid UTF-8 may hold the
        // escape itself and keeps that entry.
        const bool keyBroken = hadInvalidBytes && key.find('\0') != std::string::npos;
        std::string problem;
        if (keyBroken) {
            problem = "a name that is not UTF-8";
        } else if (value.is_string()) {
            std::string textValue = value.get<std::string>();
            if (hadInvalidBytes && textValue.find('\0') != std::string::npos) {
                problem = "a string that is not UTF-8";
            } else {
                entries.emplace(key, std::move(textValue));
            }
        } else if (const std::optional<std::int32_t> number = JsonInt32(value)) {
            entries.emplace(key, *number);
        } else {
            problem = Describe(value);
        }
        if (!problem.empty()) {
            dropped.push_back(QuotedText(key) + " (" + problem + ")");
        }
    }
    // Must come before KeepAsideAndRewrite, whose Flush writes mEntries over the file: with the
    // map still empty, the good values would go too.
    mEntries = std::move(entries);
    if (!dropped.empty()) {
        KeepAsideAndRewrite(dropped);
    }
}

// Copies rather than renames, so the preferences file stays in place until its replacement is
// complete. copy_file without options fails when the target exists, so an earlier copy is not
// overwritten.
void PrefsStore::KeepAsideAndRewrite(const std::vector<std::string>& dropped) {
    const fs::path target = AsideName();
    std::error_code error;
    fs::copy_file(mFile, target, error);
    for (const std::string& what : dropped) {
        Log::Error("Preferences file " + mFile.string() + ": dropped " + what +
                   ", a value the preferences cannot hold");
    }
    if (error) {
        // Never write over what could not be kept.
        Log::Error("Preferences file " + mFile.string() + " cannot be copied aside (" +
                   error.message() + "); the rest is kept in memory only");
        mPersistent = false;
        return;
    }
    Log::Error("Preferences file " + mFile.string() + " is kept as it was in " + target.string() +
               "; every other value is kept");
    // Loading leaves both versions equal, so without this step Flush would see nothing to write
    // and the dropped values would stay in the file.
    ++mVersion;
    Flush();
}

fs::path PrefsStore::AsideName() const {
    return AtomicFile::AsideName(mFile, "corrupt");
}

// Load calls this before it fills the map, so the store starts empty. After a successful rename it
// stays persistent, and the next change creates a new file.
void PrefsStore::MoveAside(const std::string& reason) {
    const fs::path target = AsideName();
    std::error_code error;
    fs::rename(mFile, target, error);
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
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

// An equal value returns before Changed() and costs no write. A value of the other type is
// replaced: the string "7" becomes the integer 7 and counts as a change.
void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    auto it = mEntries.find(key);
    if (it == mEntries.end()) {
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

// Call it after the map is altered, since an unbatched store writes from here at once. The result
// of Flush is dropped: a failed write leaves the store dirty, and the next change writes the whole
// map again.
void PrefsStore::Changed() {
    ++mVersion;
    if (!mBatched) {
        Flush();
    }
}

bool PrefsStore::HasKey(std::string_view key) const {
    return mEntries.find(key) != mEntries.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
    auto it = mEntries.find(key);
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
        // Counted as written although no file is touched, so dirty() and writeDue() do not stay
        // true for good in a memory-only store.
        mWrittenVersion = mVersion;
        return true;
    }
    if (Write()) {
        mWrittenVersion = mVersion;
        return true;
    }
    // With mVersion 5 and mWrittenVersion 4, a failure stores 5 here: dirty() stays true but
    // writeDue() turns false until a change makes the version 6. A direct call to Flush still
    // tries again.
    mFailedVersion = mVersion;
    return false;
}

bool PrefsStore::Write() {
    // A default json value is null, so an empty store would be written as null, which Load refuses
    // as not an object.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : mEntries) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            json[key] = *number;
        } else {
            json[key] = std::get<std::string>(value);
        }
    }
    // A string that is not UTF-8 is written with replacement characters rather than holding
    // back every other value.
    const std::string text =
        json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string error;
    if (!AtomicFile::Replace(mFile, text, error)) {
        // Said when it starts or changes, not on every retry (a read-only folder fails each
        // win and at exit).
        if (error != mWriteError) {
            Log::Error("Preferences cannot be written to " + mFile.string() + " (" + error + ")");
            mWriteError = std::move(error);
        }
        return false;
    }
    // Text left here means the previous attempt failed. Clearing it lets the same error be logged
    // again if it returns.
    if (!mWriteError.empty()) {
        Log::Info("Preferences are written to " + mFile.string() + " again");
        mWriteError.clear();
    }
    return true;
}

}  // namespace vorlix
