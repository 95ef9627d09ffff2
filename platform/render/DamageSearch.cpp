/*
 * Gathers the bounds of changed draw calls into a short list of boxes. Begin must come first, as
 * it sets the output size that Add clips to; Add merges boxes, and Finish grows those that cut a
 * call drawn whole. Boxes merged away stay as empty slots for Add to reuse until Finish erases
 * them.
 */
#include "platform/render/DamageSearch.h"

#include <limits>

namespace vorlix {

std::int64_t DamageSearch::Area() const {
    std::int64_t area = 0;
    for (const PixelBox& box : mBoxes) {
        area += box.Area();
    }
    return area;
}

void DamageSearch::Begin(int width, int height) {
    mBoxes.clear();
    mWhole.clear();
    mWidth = width;
    mHeight = height;
}

void DamageSearch::Add(PixelBox box) {
    box = box.Intersected({0, 0, mWidth, mHeight});
    if (box.Empty()) {
        return;
    }
    // Merge with every box it touches (or nearly), until it touches none.
    for (bool merged = true; merged;) {
        merged = false;
        const PixelBox near{box.x0 - GAP, box.y0 - GAP, box.x1 + GAP, box.y1 + GAP};
        for (PixelBox& other : mBoxes) {
            if (!other.Empty() && other.Overlaps(near)) {
                box = box.United(other);
                other = {};
                merged = true;
            }
        }
    }
    for (PixelBox& slot : mBoxes) {
        if (slot.Empty()) {
            slot = box;
            return;
        }
    }
    if (mBoxes.size() < mMaxBoxes) {
        mBoxes.push_back(box);
        return;
    }
    // Too many boxes: join the one that grows least.
    PixelBox* best = &mBoxes.front();
    std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
    for (PixelBox& other : mBoxes) {
        // A 10x10 box joined with an equal one 10 pixels to its right becomes 30x10, a growth of
        // 200.
        const std::int64_t growth = other.United(box).Area() - other.Area();
        if (growth < bestGrowth) {
            bestGrowth = growth;
            best = &other;
        }
    }
    const PixelBox united = best->United(box);
    *best = {};
    // The larger box may now touch others, so it goes through the merge again. The slot just
    // emptied guarantees it a place, so this recurses only once.
    Add(united);
}

bool DamageSearch::Finish() {
    // A box that cuts a call drawn whole grows to hold it, which may make it cut another.
    for (bool grown = true; grown;) {
        grown = false;
        for (const PixelBox& whole : mWhole) {
            // Boxes never leave the output, so without this clipping none could hold a call that
            // crosses the edge, and the outer loop would not end.
            const PixelBox bounds = whole.Intersected({0, 0, mWidth, mHeight});
            for (PixelBox& box : mBoxes) {
                if (box.Overlaps(bounds) && !box.Holds(bounds)) {
                    const PixelBox united = box.United(bounds);
                    box = {};
                    Add(united);
                    grown = true;
                    // Add may have changed any box, so the scan stops here and `grown` brings
                    // another pass.
                    break;
                }
            }
        }
        std::erase_if(mBoxes, [](const PixelBox& box) { return box.Empty(); });
    }
    const double total = static_cast<double>(mWidth) * mHeight;
    return static_cast<double>(Area()) <= WHOLE_FRAME_SHARE * total;
}

}  // namespace vorlix
