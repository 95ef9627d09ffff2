/*
 * Looks up a level's overlay template in the table, instantiates it and colours its text.
 * CreateTutorialRect wraps this for callers that need a rectangle, so it also treats an overlay
 * without one as a failure.
 */
#include "ui/TutorialViewFactory.h"

#include <algorithm>
#include <string>

#include "platform/base/Log.h"
#include "platform/ui/Text.h"

namespace vorlix {

TutorialView* TutorialViewFactory::GetTutorialTemplate(std::int32_t levelID) const {
    // The first matching row decides: if its template is gone the result is null, even when a
    // later row for the same level has one.
    for (const TutorialData& row : mTutorials) {
        if (row.levelID == levelID) {
            return row.tutorialTemplate.get();
        }
    }
    return nullptr;
}

TutorialView* TutorialViewFactory::CreateTutorial(std::int32_t levelID,
                                                  const ColorConfig& colorConfig) {
    TutorialView* original = GetTutorialTemplate(levelID);
    if (original == nullptr) {
        // A row whose template has gone is reported; a level without a row is normal.
        if (std::any_of(mTutorials.begin(), mTutorials.end(),
                        [levelID](const TutorialData& row) { return row.levelID == levelID; })) {
            Log::Error("TutorialViewFactory: the tutorial of level " + std::to_string(levelID) +
                       " has no template");
        }
        return nullptr;
    }
    TutorialView& tutorial = engine().Instantiate(*original);
    // The colour goes on the new instance, so the template stays unchanged for later levels.
    if (Text* text = tutorial.text()) {
        text->setColor(colorConfig.uiColor);
    }
    return &tutorial;
}

RectTransform* TutorialViewFactory::CreateTutorialRect(std::int32_t levelID,
                                                       const ColorConfig& colorConfig) {
    TutorialView* tutorial = Instance().CreateTutorial(levelID, colorConfig);
    if (tutorial == nullptr) {
        return nullptr;
    }
    if (tutorial->rectTransform() == nullptr) {
        Log::Error("TutorialViewFactory: the tutorial of level " + std::to_string(levelID) +
                   " has no rectangle");
        // The overlay already exists in the scene at this point, and the caller, given only null,
        // could not remove it.
        Destroy(*tutorial);
        return nullptr;
    }
    return tutorial->rectTransform();
}

}  // namespace vorlix
