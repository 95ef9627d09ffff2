#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/PixelBox.h"

namespace vorlix {

// Where a frame differs from the frame before, found from the draw calls of both: the calls
// both share, in the same order, draw the same pixels; every other call is damage, where it
// was and where it is. A call born or gone shifts the ones after it, so the comparison looks
// a few calls ahead for one that only moved in the list. The damage is a few boxes (near ones
// merged) inside the output; a frame damaged over most of its area is cheaper drawn whole.
//
// A call type gives `==` (equal calls draw the same pixels), `bounds` (a PixelBox holding
// every pixel it can touch) and `ClipSensitive()`: such a call must be drawn whole, since
// clipping shifts its sampling, so a box that cuts one grows to hold it.
class DamageSearch {
public:
    static constexpr std::size_t LOOKAHEAD = 24;
    // Boxes closer than this are drawn as one; past MAX_BOXES boxes the closest are merged.
    static constexpr int GAP = 2;
    static constexpr std::size_t MAX_BOXES = 48;
    // Past this share of the output damaged, the frame is drawn whole.
    static constexpr double WHOLE_FRAME_SHARE = 0.7;

    // With room for every box, and for the calls drawn whole of a busy frame.
    DamageSearch() {
        mBoxes.reserve(MAX_BOXES);
        mWhole.reserve(256);
    }

    // The damage between `before` and `now` in a width x height output, in boxes(); false
    // when the frame is to be drawn whole instead.
    template <typename Call>
    bool Find(const std::vector<Call>& before, const std::vector<Call>& now, int width,
              int height);

    // Fewer boxes, larger: for a renderer whose every draw call costs more than its pixels.
    void setMaxBoxes(std::size_t boxes) { mMaxBoxes = std::clamp<std::size_t>(boxes, 1, MAX_BOXES); }

    const std::vector<PixelBox>& boxes() const { return mBoxes; }
    std::int64_t Area() const;

private:
    template <typename Call>
    static std::size_t CallsUntil(const std::vector<Call>& calls, std::size_t from,
                                  const Call& call);
    void Begin(int width, int height);
    void Add(PixelBox box);
    void Whole(const PixelBox& bounds) { mWhole.push_back(bounds); }
    bool Finish();

    std::vector<PixelBox> mBoxes;
    std::vector<PixelBox> mWhole;  // bounds of the calls to be drawn whole
    std::size_t mMaxBoxes = MAX_BOXES;
    int mWidth = 0;
    int mHeight = 0;
};

// How many calls after calls[from] come before one equal to `call`, within the look-ahead;
// 0 when none does.
template <typename Call>
std::size_t DamageSearch::CallsUntil(const std::vector<Call>& calls, std::size_t from,
                                     const Call& call) {
    for (std::size_t k = 1; k <= LOOKAHEAD && from + k < calls.size(); ++k) {
        if (calls[from + k] == call) {
            return k;
        }
    }
    return 0;
}

template <typename Call>
bool DamageSearch::Find(const std::vector<Call>& before, const std::vector<Call>& now,
                        int width, int height) {
    Begin(width, height);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() && j < now.size()) {
        if (before[i] == now[j]) {
            ++i;
            ++j;
            continue;
        }
        if (const std::size_t born = CallsUntil(now, j, before[i]); born > 0) {
            for (const std::size_t end = j + born; j < end; ++j) {
                Add(now[j].bounds);
            }
            continue;
        }
        if (const std::size_t gone = CallsUntil(before, i, now[j]); gone > 0) {
            for (const std::size_t end = i + gone; i < end; ++i) {
                Add(before[i].bounds);
            }
            continue;
        }
        Add(before[i++].bounds);
        Add(now[j++].bounds);
    }
    for (; i < before.size(); ++i) {
        Add(before[i].bounds);
    }
    for (; j < now.size(); ++j) {
        Add(now[j].bounds);
    }
    for (const Call& call : now) {
        if (call.ClipSensitive()) {
            Whole(call.bounds);
        }
    }
    return Finish();
}

}  // namespace vorlix
