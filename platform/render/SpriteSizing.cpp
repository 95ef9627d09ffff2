/*
 * Rounds sprite sizes up to a fixed ladder, so that nearby sizes share a bitmap. The ladder is
 * built on the first call and strictly ascending, which the binary search in Bucket needs.
 */
#include "platform/render/SpriteSizing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorlix {
namespace {

const std::vector<int>& Ladder() {
    static const std::vector<int> ladder = [] {
        std::vector<int> sizes;
        for (int s = 1; s <= 16; ++s) {
            sizes.push_back(s);
        }
        for (int step = 1;; ++step) {
            // Steps give 17, 19, 21 and so on, reaching 32 at step 8; Bucket(18) is therefore 19.
            const int s = static_cast<int>(std::lround(16.0 * std::pow(2.0, step / 8.0)));
            if (s >= SpriteSizing::MAX_SIZE) {
                sizes.push_back(SpriteSizing::MAX_SIZE);
                break;
            }
            if (s > sizes.back()) {
                sizes.push_back(s);
            }
        }
        return sizes;
    }();
    return ladder;
}

}  // namespace

int SpriteSizing::Bucket(int size) {
    const std::vector<int>& ladder = Ladder();
    const auto it = std::lower_bound(ladder.begin(), ladder.end(), std::max(1, size));
    return it == ladder.end() ? MAX_SIZE : *it;
}

void SpriteSizing::BucketSize(int width, int height, int& bucketWidth, int& bucketHeight) {
    width = std::max(1, width);
    height = std::max(1, height);
    const int larger = std::max(width, height);
    const int bucket = Bucket(larger);
    // One scale for both sides keeps the proportions: 100 x 50 has bucket 108, so it becomes 108 x
    // 54, while 2000 x 1000 shrinks to 1024 x 512.
    const double scale = static_cast<double>(bucket) / larger;
    bucketWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    bucketHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

}  // namespace vorlix
