/*
 * Gives a pooled image quick access to its HintView, looked up on first use and then kept.
 */
#pragma once

#include "board/ImageReusable.h"
#include "hints/HintView.h"

namespace vorlix {

// A pooled hint arrow.
class HintReusable : public ImageReusable {
public:
    HintReusable() = default;
    // mView is not copied, so a copy finds its own object's view.
    HintReusable(const HintReusable& other) : ImageReusable(other) {}

    HintView* hintView() {
        if (!mView) {
            mView = GetComponent<HintView>();
        }
        return mView.get();
    }

private:
    Ref<HintView> mView;
};

}  // namespace vorlix
