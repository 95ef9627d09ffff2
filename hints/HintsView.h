#pragma once

#include <cstdint>
#include <vector>

#include "hints/HintReusable.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/base/Vector2.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// The strip of hint arrows. The arrows stand in a row one arrow width apart inside the
// container; the container slides so that the arrow of the next expected move stays in one
// place, and its group fades the whole strip in and out.
class HintsView : public Component {
public:
    static constexpr float DEFAULT_DURATION = 0.15f;
    static constexpr std::int32_t DEFAULT_RANGE = 2;

    HintsView() = default;
    // A copy takes the settings, not the arrows borrowed by the original.
    HintsView(const HintsView& other);

    RectTransform* container() const { return mContainer.get(); }
    void setContainer(RectTransform* container) { mContainer = container; }
    CanvasGroup* containerCanvasGroup() const { return mContainerCanvasGroup.get(); }
    void setContainerCanvasGroup(CanvasGroup* group) { mContainerCanvasGroup = group; }
    float duration() const { return mDuration; }
    void setDuration(float seconds) { mDuration = seconds; }
    std::int32_t range() const { return mRange; }
    void setRange(std::int32_t range) { mRange = range; }

    const std::vector<Ref<HintReusable>>& hints() const { return mHints; }
    // An empty list with the room of an earlier strip, for the next strip's arrows: with the
    // two lists taking turns, rebuilding a warm strip allocates nothing.
    std::vector<Ref<HintReusable>> TakeSpareList() { return std::move(mSpareHints); }
    // Room for `arrows` in the shown list and in the spare one, so that no level's hints,
    // however long, make the lists grow.
    void ReserveArrows(std::size_t arrows) {
        mHints.reserve(arrows);
        mSpareHints.reserve(arrows);
    }
    std::int32_t currentHint() const { return mCurrentHint; }
    bool isCorrect() const { return mIsCorrect; }
    bool isVisible() const { return mIsVisible; }

    // Gives the old arrows back to the pool and shows `hints` at arrow 0, hidden, at once.
    void Initialize(std::vector<Ref<HintReusable>> hints);
    void Show();
    // The arrows stay where they are until the next Initialize.
    void Hide();
    // A correct move slides the strip one arrow on; a wrong one marks the current arrow.
    void AnimateMove(bool isCorrect);

private:
    void Refresh(bool immediate);
    HintState StateOf(std::int32_t index) const;
    Task Slide(Vector2 targetPosition, float targetAlpha);

    Ref<RectTransform> mContainer;
    Ref<CanvasGroup> mContainerCanvasGroup;
    float mDuration = DEFAULT_DURATION;
    std::int32_t mRange = DEFAULT_RANGE;
    std::vector<Ref<HintReusable>> mHints;
    std::vector<Ref<HintReusable>> mSpareHints;
    std::int32_t mCurrentHint = 0;
    bool mIsCorrect = true;
    bool mIsVisible = false;
};

}  // namespace vorlix
