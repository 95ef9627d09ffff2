/*
 * Turns a probability into a yes or no by strict comparison: a draw equal to the probability
 * fails.
 */
#include "core/Math.h"

#include "platform/Random.h"

namespace vorlix {

bool Math::Random(float probability) {
    if (probability <= 0.0f) {
        return false;
    }
    if (probability >= 1.0f) {
        return true;
    }
    return probability > vorlix::Random::Shared().Value();
}

}  // namespace vorlix
