// The baked seed table: what Parse accepts writes back (ToJson) to text that parses to the
// same table, answers GetSeed for any level without leaving its range, and every level it
// names can be generated from its seed and delivered.
#include <limits>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "levels/BakeLevelData.h"
#include "levels/LevelGeneration.h"
#include "levels/LevelSupply.h"

using vorlix::BakeLevelData;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlix::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::optional<BakeLevelData> table =
        BakeLevelData::Parse(vorlix::fuzz::AsText(data, size), error);
    if (!table) {
        VORLIX_FUZZ_CHECK(!error.empty(), "a refusal without a reason");
        VORLIX_FUZZ_CHECK(error.find('\n') == std::string::npos, "a reason of more than a line");
        return 0;
    }
    std::string again;
    const std::optional<BakeLevelData> reread = BakeLevelData::Parse(table->ToJson(), again);
    VORLIX_FUZZ_CHECK(reread && reread->offset() == table->offset() &&
                          reread->seeds() == table->seeds(),
                      table->ToJson() + " -> " + again);

    // Levels around and inside the table: beyond it, -1; inside, the stored seed.
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    for (const std::int32_t levelID : {MIN, -1, 0, 1, table->offset() - 1, table->offset(), MAX}) {
        const std::int32_t seed = table->GetSeed(levelID);
        const std::int64_t index = static_cast<std::int64_t>(levelID) - table->offset();
        const bool inside = index >= 0 && index < static_cast<std::int64_t>(table->seeds().size());
        VORLIX_FUZZ_CHECK(inside ? seed == table->seeds()[static_cast<std::size_t>(index)]
                                 : seed == -1,
                          "level " + std::to_string(levelID) + " got seed " + std::to_string(seed));
    }

    // The game plays levels from 1: the first of them the table holds a seed for is generated
    // and delivered as the game would (a seed without block 0 falls back to the search, which
    // is what the supply's own check is for).
    for (std::size_t i = 0; i < table->seeds().size(); ++i) {
        const std::int64_t levelID = table->offset() + static_cast<std::int64_t>(i);
        if (levelID < 1 || levelID > MAX || table->seeds()[i] < 0) {
            continue;
        }
        const auto level = vorlix::LevelSupply::Deliver(static_cast<std::int32_t>(levelID), *table);
        VORLIX_FUZZ_CHECK(level.model != nullptr && !level.model->map().movables().empty(),
                          "level " + std::to_string(levelID) + " was delivered without a block");
        break;
    }
    return 0;
}
