#pragma once

#include <vector>

#include "screen/ColorConfig.h"
#include "hints/HintReusable.h"
#include "core/Coords.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"

namespace vorlix {

// Takes hint arrows from their pool, turned toward their moves and in a level's colours.
class HintViewFactory : public SingletonBehaviour<HintViewFactory> {
public:
    HintViewFactory() = default;
    HintViewFactory(const HintViewFactory&) = default;

    HintReusable* hintViewTemplate() const { return mHintViewTemplate.get(); }
    void setHintViewTemplate(HintReusable* blueprint) { mHintViewTemplate = blueprint; }

    // One arrow per move, in the same order; empty (logged) without a template.
    std::vector<Ref<HintReusable>> CreateHints(const std::vector<Coords>& solution,
                                               const ColorConfig& colorConfig);
    // The same into `hints` (emptied first), whose room is kept: a warm strip allocates nothing.
    void CreateHints(const std::vector<Coords>& solution, const ColorConfig& colorConfig,
                     std::vector<Ref<HintReusable>>& hints);
    // None (logged) without a template.
    HintReusable* CreateHintView(Coords direction, const ColorConfig& colorConfig);
    // Degrees counter-clockwise that turn a right-pointing arrow toward `direction`.
    static float GetRotation(Coords direction);

private:
    Ref<HintReusable> mHintViewTemplate;
};

}  // namespace vorlix
