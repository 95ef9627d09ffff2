#pragma once

#include "board/FieldView.h"

namespace vorlix {

// A wall: always counts as painted, so it is never previewed or painted.
class WallFieldView : public FieldView {
public:
    WallFieldView() = default;
    WallFieldView(const WallFieldView& other) : FieldView(other) {}

    bool filled() const override { return true; }
};

}  // namespace vorlix
