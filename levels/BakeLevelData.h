#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

struct BakeLevelDataLoad;

// Seeds chosen ahead of time for a range of levels: seeds[i] is the seed of level offset + i.
// A negative seed means the level has none. Stored as {"offset": A, "seeds": [...]}.
class BakeLevelData {
public:
    // A table of every level up to a million is about 8 MiB; larger files are refused unread.
    static constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{16} << 20;

    // The seed of `levelID`, or -1 when the table has none for it.
    std::int32_t GetSeed(std::int32_t levelID) const;
    void SetSeeds(std::vector<std::int32_t> seeds, std::int32_t offset);

    const std::vector<std::int32_t>& seeds() const { return mSeeds; }
    std::int32_t offset() const { return mOffset; }

    // Reads the JSON form. On bad input returns nothing and puts a one-line reason in `error`.
    static std::optional<BakeLevelData> Parse(std::string_view text, std::string& error);

    // Reads a table file in the JSON form. Never throws; the caller picks the fallback (the
    // game treats a failed load like an empty table).
    static BakeLevelDataLoad Load(const std::string& path);
    // The JSON form on one line: {"offset": A, "seeds": [s, s, ...]}.
    std::string ToJson() const;

private:
    std::vector<std::int32_t> mSeeds;
    std::int32_t mOffset = 0;
};

enum class BakeLoadStatus { Loaded, Missing, Unreadable, Malformed };

// What BakeLevelData::Load found.
struct BakeLevelDataLoad {
    BakeLoadStatus status = BakeLoadStatus::Missing;
    // Set when Loaded.
    std::optional<BakeLevelData> data;
    // One line naming the file and what is wrong with it; empty when Loaded.
    std::string error;

    bool ok() const { return status == BakeLoadStatus::Loaded; }
};

}  // namespace vorlix
