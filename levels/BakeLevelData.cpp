/*
 * Maps level numbers to precomputed seeds and moves that table to and from JSON. Loading runs in
 * stages: file checks, a whole-file read, then parsing, and the first failure ends it with a
 * status and a one-line reason. Parsing checks each value before building a table, so a caller
 * gets a complete table or none. Lookups depend on the seeds and the offset together, which is why
 * they are set in one call.
 */
#include "levels/BakeLevelData.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/base/JsonInt32.h"
#include "platform/base/JsonReader.h"

namespace vorlix {

std::int32_t BakeLevelData::GetSeed(std::int32_t levelID) const {
    // In 64 bits: a level far from the offset must not wrap into the table.
    const std::int64_t index = static_cast<std::int64_t>(levelID) - mOffset;
    // With offset 11 and three seeds, level 11 reads index 0 and level 13 index 2, while levels 10
    // and 14 give -1. An empty table gives -1 for every level.
    if (index < 0 || index >= static_cast<std::int64_t>(mSeeds.size())) {
        return -1;
    }
    return mSeeds[static_cast<std::size_t>(index)];
}

void BakeLevelData::SetSeeds(std::vector<std::int32_t> seeds, std::int32_t offset) {
    mSeeds = std::move(seeds);
    mOffset = offset;
}

std::optional<BakeLevelData> BakeLevelData::Parse(std::string_view text, std::string& error) {
    // Without exceptions: the game must also build where they are switched off.
    std::string problem;
    const std::optional<nlohmann::json> parsed = JsonReader::Parse(text, problem);
    if (!parsed) {
        error = "not valid JSON (" + problem + ")";
        return std::nullopt;
    }
    const nlohmann::json& root = *parsed;
    if (!root.is_object()) {
        error = "expected an object {\"offset\": A, \"seeds\": [...]}";
        return std::nullopt;
    }
    const auto offsetEntry = root.find("offset");
    if (offsetEntry == root.end()) {
        error = "\"offset\" is missing";
        return std::nullopt;
    }
    const std::optional<std::int32_t> offset = JsonInt32(*offsetEntry);
    if (!offset) {
        error = "\"offset\" is not a 32-bit integer";
        return std::nullopt;
    }
    const auto seedsEntry = root.find("seeds");
    // An empty array passes and yields a table with no seeds.
    if (seedsEntry == root.end() || !seedsEntry->is_array()) {
        error = "\"seeds\" is missing or not an array";
        return std::nullopt;
    }
    std::vector<std::int32_t> seeds;
    seeds.reserve(seedsEntry->size());
    for (const nlohmann::json& entry : *seedsEntry) {
        const std::optional<std::int32_t> seed = JsonInt32(entry);
        if (!seed) {
            // Every earlier entry has been pushed, so the size is the index of the bad one: [5, 7,
            // "x"] reports seeds[2].
            error = "seeds[" + std::to_string(seeds.size()) + "] is not a 32-bit integer";
            return std::nullopt;
        }
        seeds.push_back(*seed);
    }
    BakeLevelData data;
    data.SetSeeds(std::move(seeds), *offset);
    return data;
}

BakeLevelDataLoad BakeLevelData::Load(const std::string& path) {
    BakeLevelDataLoad result;
    std::error_code code;
    const bool exists = std::filesystem::exists(path, code);
    // A failed query also counts as Missing, not just a path known to be absent.
    if (code || !exists) {
        result.status = BakeLoadStatus::Missing;
        result.error = "seed table '" + path + "' does not exist";
        return result;
    }
    // A directory would fail the regular-file test too; testing it first gives the more exact
    // message.
    if (std::filesystem::is_directory(path, code)) {
        result.status = BakeLoadStatus::Unreadable;
        result.error = "seed table '" + path + "' is a directory";
        return result;
    }
    // A pipe or a device would block the read or never end.
    if (!std::filesystem::is_regular_file(path, code)) {
        result.status = BakeLoadStatus::Unreadable;
        result.error = "seed table '" + path + "' is not a regular file";
        return result;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    // When the size query fails, its result is no real size, so the limit is skipped and the read
    // decides. A file of exactly 16 MiB is still accepted.
    if (!code && size > MAX_FILE_BYTES) {
        result.status = BakeLoadStatus::Unreadable;
        result.error = "seed table '" + path + "' is too large (over " +
                       std::to_string(MAX_FILE_BYTES >> 20) + " MiB)";
        return result;
    }
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    if (stream) {
        text << stream.rdbuf();
    }
    // A file that could not be opened skips the read above and ends here as Unreadable, so its
    // empty text is never reported as Malformed.
    if (!stream || stream.bad()) {
        result.status = BakeLoadStatus::Unreadable;
        result.error = "seed table '" + path + "' cannot be read";
        return result;
    }
    std::string problem;
    result.data = Parse(text.str(), problem);
    if (!result.data) {
        result.status = BakeLoadStatus::Malformed;
        result.error = "seed table '" + path + "' is not usable: " + problem;
        return result;
    }
    result.status = BakeLoadStatus::Loaded;
    return result;
}

// Writes the same two keys that Parse requires: offset 11 with seeds 5 and -1 gives {"offset": 11,
// "seeds": [5, -1]}.
std::string BakeLevelData::ToJson() const {
    std::string text = "{\"offset\": " + std::to_string(mOffset) + ", \"seeds\": [";
    for (std::size_t i = 0; i < mSeeds.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += std::to_string(mSeeds[i]);
    }
    text += "]}";
    return text;
}

}  // namespace vorlix
