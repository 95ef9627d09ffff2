/*
 * Lets users of a pooled empty cell reach its view, found on first use and then remembered.
 */
#pragma once

#include "board/EmptyFieldView.h"
#include "board/Reusable.h"

namespace vorlix {

class EmptyFieldReusable : public Reusable {
public:
    EmptyFieldReusable() = default;
    // The view reference is not copied, so a copy looks up its own.
    EmptyFieldReusable(const EmptyFieldReusable& other) : Reusable(other) {}

    RectTransform* rectTransform() { return Transform(); }
    EmptyFieldView* emptyFieldView() {
        if (!mView) {
            mView = GetComponent<EmptyFieldView>();
        }
        return mView.get();
    }

private:
    Ref<EmptyFieldView> mView;
};

}  // namespace vorlix
