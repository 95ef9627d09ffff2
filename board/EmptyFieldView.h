#pragma once

#include "board/EmptyFieldAnimator.h"
#include "board/FieldView.h"

namespace vorlix {

// An empty cell: its tile paints itself once, and can show previews until then.
class EmptyFieldView : public FieldView {
public:
    EmptyFieldView() = default;
    EmptyFieldView(const EmptyFieldView& other) : FieldView(other) {}

    void Fill(Coords direction, const ColorConfig& colorConfig, std::int32_t movableID) override;
    bool MockFill(Coords direction, const ColorConfig& colorConfig, std::int32_t movableID,
                  float fill) override;
    void ResetFill() override;
    void Reset() override;

    EmptyFieldAnimator* animator() const { return mAnimator.get(); }

protected:
    void OnCreated() override;

private:
    Ref<EmptyFieldAnimator> mAnimator;
};

}  // namespace vorlix
