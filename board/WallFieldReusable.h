/*
 * Pooled wall that finds its WallFieldView on first request and keeps the reference.
 */
#pragma once

#include "board/ImageReusable.h"
#include "board/WallFieldView.h"

namespace vorlix {

class WallFieldReusable : public ImageReusable {
public:
    WallFieldReusable() = default;
    // mView is left empty here, so the copy looks up its own view.
    WallFieldReusable(const WallFieldReusable& other) : ImageReusable(other) {}

    WallFieldView* wallFieldView() {
        if (!mView) {
            mView = GetComponent<WallFieldView>();
        }
        return mView.get();
    }

private:
    Ref<WallFieldView> mView;
};

}  // namespace vorlix
