/*
 * Links a pooled entry to its MovableView, looked up on first use and then kept.
 */
#pragma once

#include "board/MovableView.h"
#include "board/Reusable.h"

namespace vorlix {

class MovableReusable : public Reusable {
public:
    MovableReusable() = default;
    // The cached view is left out, so a copy finds its own.
    MovableReusable(const MovableReusable& other) : Reusable(other) {}

    MovableView* movableView() {
        if (!mView) {
            mView = GetComponent<MovableView>();
        }
        return mView.get();
    }

private:
    Ref<MovableView> mView;
};

}  // namespace vorlix
