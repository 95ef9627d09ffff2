/*
 * Turns the counts stored with a generated level into rates and compares them with limits
 * stretched by the tolerance. Check asks HasFirstBlock first, because that test also rejects data
 * without a model, which PlayableAreaCheck would otherwise dereference. The four rate gates
 * follow, and the first failure ends the check.
 */
#include "levels/LevelQuality.h"

#include <algorithm>
#include <cstdint>

namespace vorlix {

namespace {

// numerator / denominator in 32-bit float; false (not a number) when the denominator is 0.
bool Ratio(std::int64_t numerator, std::int64_t denominator, float& ratio) {
    if (denominator == 0) {
        return false;
    }
    ratio = static_cast<float>(numerator) / static_cast<float>(denominator);
    return true;
}

}  // namespace

bool LevelQuality::HasFirstBlock(const GeneratedData& data) {
    if (!data.model) {
        return false;
    }
    const auto& movables = data.model->map().movables();
    return std::any_of(movables.begin(), movables.end(),
                       [](const Movable* movable) { return movable->id() == 0; });
}

bool LevelQuality::Check(const GeneratedData& data, float tolerance) {
    return HasFirstBlock(data) && PlayableAreaCheck(data, tolerance) &&
           CorridorsCheck(data, tolerance) && FillCheck(data, tolerance) &&
           AloneMovesCheck(data, tolerance);
}

bool LevelQuality::PlayableAreaCheck(const GeneratedData& data, float tolerance) {
    float rate = 0.0f;
    if (!Ratio(data.emptyFieldsCount, data.model->map().area(), rate)) {
        return false;
    }
    // Both ends widen. On a 4x6 board at tolerance 0, 18 to 20 of the 24 cells pass (0.75 to 0.83)
    // and 21 fail (0.875).
    return rate >= (1.0f - tolerance) * MIN_PLAYABLE_AREA_RATE &&
           rate <= (1.0f + tolerance) * MAX_PLAYABLE_AREA_RATE;
}

bool LevelQuality::CorridorsCheck(const GeneratedData& data, float tolerance) {
    float rate = 0.0f;
    if (!Ratio(data.corridorFieldsCount, data.emptyFieldsCount, rate)) {
        return false;
    }
    return rate <= (1.0f + tolerance) * MAX_CORRIDORS_RATE;
}

bool LevelQuality::FillCheck(const GeneratedData& data, float tolerance) {
    const auto blocks = static_cast<std::int64_t>(data.fillCountByID.size());
    float fairShare = 0.0f;
    if (!Ratio(1, blocks, fairShare)) {
        return false;
    }
    float largest = 0.0f;
    for (const std::int32_t count : data.fillCountByID) {
        float share = 0.0f;
        if (!Ratio(count, data.emptyFieldsCount, share)) {
            return false;
        }
        largest = std::max(largest, share);
    }
    // At tolerance 0 the limit is 1.35 times an even split. Two blocks give 0.675, so on 20 cells
    // 13 painted by one block pass and 14 fail; a lone block gets 1.35, more than a full share of
    // 1.
    return largest <= (1.0f + tolerance) * fairShare * (1.0f + MAX_FILL_RATE_VARIANCE);
}

bool LevelQuality::AloneMovesCheck(const GeneratedData& data, float tolerance) {
    float rate = 0.0f;
    // With no recorded move the denominator is 0, so such a level fails at every tolerance.
    if (!Ratio(data.aloneMoveCount, static_cast<std::int64_t>(data.moves.size()), rate)) {
        return false;
    }
    return rate <= (1.0f + tolerance) * MAX_ALONE_MOVES_RATE;
}

}  // namespace vorlix
