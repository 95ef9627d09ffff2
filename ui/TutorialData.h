#pragma once

#include <cstdint>

#include "platform/engine/Ref.h"
#include "ui/TutorialView.h"

namespace vorlix {

// One row of the tutorial table: the level an overlay belongs to and the overlay's template.
struct TutorialData {
    std::int32_t levelID = 0;
    Ref<TutorialView> tutorialTemplate;
};

}  // namespace vorlix
