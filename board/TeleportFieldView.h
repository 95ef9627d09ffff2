#pragma once

#include <vector>

#include "board/EmptyFieldView.h"
#include "platform/ui/Image.h"

namespace vorlix {

// A teleport cell: paints like an empty one; its front images take the background colour.
class TeleportFieldView : public EmptyFieldView {
public:
    TeleportFieldView() = default;
    TeleportFieldView(const TeleportFieldView& other)
        : EmptyFieldView(other), mFrontImages(other.mFrontImages) {}

    void setFrontImages(std::vector<Ref<Image>> images) { mFrontImages = std::move(images); }
    void SetColors(const ColorConfig& colorConfig);

private:
    std::vector<Ref<Image>> mFrontImages;
};

}  // namespace vorlix
