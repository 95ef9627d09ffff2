// The two versions of a conflict as the resolver gets them (the input's parts: the original's
// data, then the unmerged's). A payload accepted as a level encodes back to its own first four
// bytes; the resolver answers once, with one of the two, never with a version whose level is
// lower than the other's (a version without a level loses to one with, a tie keeps this
// machine's); and the winner's data, read as the open then reads it, gives the winner's level.
#include <memory>
#include <optional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/engine/Engine.h"
#include "services/AndroidCloudSaveAdapter.h"

using vorlix::AndroidCloudSaveAdapter;
using vorlix::SavedGameData;
using vorlix::SavedGameMetadata;

namespace {

std::optional<std::int32_t> CheckedDecode(const SavedGameData& data) {
    const std::optional<std::int32_t> level = AndroidCloudSaveAdapter::Decode(data);
    if (level) {
        VORLIX_FUZZ_CHECK(*level >= 1, std::to_string(*level));
        VORLIX_FUZZ_CHECK(data.size() == AndroidCloudSaveAdapter::PAYLOAD_BYTES,
                          std::to_string(data.size()) + " bytes read as level " +
                              std::to_string(*level));
        const SavedGameData encoded = AndroidCloudSaveAdapter::Encode(*level);
        VORLIX_FUZZ_CHECK(encoded.size() == AndroidCloudSaveAdapter::PAYLOAD_BYTES &&
                              std::equal(encoded.begin(), encoded.end(), data.begin()),
                          "level " + std::to_string(*level) + " encodes to other bytes");
        VORLIX_FUZZ_CHECK(AndroidCloudSaveAdapter::Decode(encoded) == level,
                          "level " + std::to_string(*level) + " does not round-trip");
    }
    return level;
}

std::string Name(const std::optional<std::int32_t>& level) {
    return level ? "level " + std::to_string(*level) : "no level";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlix::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts =
        vorlix::fuzz::Parts(vorlix::fuzz::AsText(data, size), 2);
    const SavedGameData originalData(parts[0].begin(), parts[0].end());
    const SavedGameData unmergedData =
        parts.size() > 1 ? SavedGameData(parts[1].begin(), parts[1].end()) : SavedGameData();
    const std::optional<std::int32_t> originalLevel = CheckedDecode(originalData);
    const std::optional<std::int32_t> unmergedLevel = CheckedDecode(unmergedData);

    SavedGameMetadata original{"Vorlix_SavedGame", 7, "there", "2026-12-24T00:00:00Z", 101};
    SavedGameMetadata unmerged{"Vorlix_SavedGame", 6, "here", "2026-12-23T00:00:00Z", 102};
    int answers = 0;
    std::uint64_t chosen = 0;
    static vorlix::Engine engine;  // the resolver asks nothing of it
    const auto adapter = std::make_shared<AndroidCloudSaveAdapter>(engine);
    adapter->ConflictResolver(vorlix::SavedGameConflictResolver(
                                  [&](const SavedGameMetadata& choice) {
                                      ++answers;
                                      chosen = choice.handle;
                                  }),
                              original, originalData, unmerged, unmergedData);
    const std::string detail = "original " + Name(originalLevel) + ", unmerged " +
                               Name(unmergedLevel);
    VORLIX_FUZZ_CHECK(answers == 1, detail + ": " + std::to_string(answers) + " answers");
    VORLIX_FUZZ_CHECK(chosen == original.handle || chosen == unmerged.handle,
                      detail + ": answered with neither");
    const bool tookOriginal = chosen == original.handle;
    const auto& winner = tookOriginal ? originalLevel : unmergedLevel;
    const auto& loser = tookOriginal ? unmergedLevel : originalLevel;
    VORLIX_FUZZ_CHECK(!loser || (winner && *winner >= *loser), detail + ": the lower one won");
    VORLIX_FUZZ_CHECK(tookOriginal == (originalLevel && (!unmergedLevel ||
                                                         *originalLevel > *unmergedLevel)),
                      detail + ": this machine's version lost a tie or to no level");
    VORLIX_FUZZ_CHECK(AndroidCloudSaveAdapter::Decode(tookOriginal ? originalData : unmergedData) ==
                          winner,
                      detail + ": the winner reads as another level");
    return 0;
}
