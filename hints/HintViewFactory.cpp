/*
 * Turns a solution into a list of arrow objects borrowed from HintPool. The list versions funnel
 * into CreateHintView, which takes one instance for the template, turns it and colours it. The
 * arrows are on loan: HintsView hands them back to the pool when it is given its next list.
 */
#include "hints/HintViewFactory.h"

#include "hints/HintPool.h"
#include "platform/base/Log.h"

namespace vorlix {

std::vector<Ref<HintReusable>> HintViewFactory::CreateHints(const std::vector<Coords>& solution,
                                                            const ColorConfig& colorConfig) {
    std::vector<Ref<HintReusable>> hints;
    CreateHints(solution, colorConfig, hints);
    return hints;
}

void HintViewFactory::CreateHints(const std::vector<Coords>& solution,
                                  const ColorConfig& colorConfig,
                                  std::vector<Ref<HintReusable>>& hints) {
    // Emptied before the template check, so a failure cannot leave an earlier level's arrows in
    // the caller's list.
    hints.clear();
    // Checked up front so that a missing template logs one error, not one for each move.
    if (!mHintViewTemplate) {
        Log::Error("HintViewFactory: no hint view template");
        return;
    }
    hints.reserve(solution.size());
    for (Coords direction : solution) {
        hints.emplace_back(CreateHintView(direction, colorConfig));
    }
}

HintReusable* HintViewFactory::CreateHintView(Coords direction, const ColorConfig& colorConfig) {
    const HintReusable* blueprint = mHintViewTemplate.get();
    if (blueprint == nullptr) {
        Log::Error("HintViewFactory: no hint view template");
        return nullptr;
    }
    HintReusable& hint = HintPool::Instance().GetInstance(*blueprint);
    if (RectTransform* rect = hint.rectTransform()) {
        rect->setRotation(GetRotation(direction));
    }
    if (HintView* view = hint.hintView()) {
        view->Initialize(colorConfig.uiColor);
    } else {
        Log::Error("HintViewFactory: the hint view template has no HintView");
    }
    return &hint;
}

float HintViewFactory::GetRotation(Coords direction) {
    if (direction == Coords::right) {
        return 0.0f;
    }
    if (direction == Coords::left) {
        return 180.0f;
    }
    if (direction == Coords::up) {
        return 90.0f;
    }
    // Down ends here, and so does a value that matches none of the three above.
    return -90.0f;
}

}  // namespace vorlix
