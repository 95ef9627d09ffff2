#pragma once

#include <cstdint>
#include <vector>

#include "screen/ColorConfig.h"
#include "platform/engine/SingletonBehaviour.h"
#include "ui/TutorialData.h"
#include "ui/TutorialView.h"

namespace vorlix {

// Makes the tutorial overlay of a level from the scene's table.
class TutorialViewFactory : public SingletonBehaviour<TutorialViewFactory> {
public:
    const std::vector<TutorialData>& tutorials() const { return mTutorials; }
    void setTutorials(std::vector<TutorialData> tutorials) { mTutorials = std::move(tutorials); }

    // The template of the first row for `levelID`; none when no row has it.
    TutorialView* GetTutorialTemplate(std::int32_t levelID) const;
    // A new overlay for `levelID` with its text in the level's UI colour, at the root of the
    // scene (the caller places it); none when the level has no overlay.
    TutorialView* CreateTutorial(std::int32_t levelID, const ColorConfig& colorConfig);

    // The same for the board screen factory, which places overlays by their rectangle: the
    // scene's instance's overlay, or none.
    static RectTransform* CreateTutorialRect(std::int32_t levelID, const ColorConfig& colorConfig);

private:
    std::vector<TutorialData> mTutorials;
};

}  // namespace vorlix
