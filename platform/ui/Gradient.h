#pragma once

#include <string_view>

#include "platform/base/Color.h"
#include "platform/ui/Graphic.h"

namespace vorlix {

// A vertical two-colour gradient over its rectangle, top colour at the top on screen, drawn
// as thin bands of plain colour (no texture to build or keep). Its colours are set like a
// material's shader properties, "_TopColor" and "_BottomColor". Not a raycast target.
class Gradient final : public Graphic {
public:
    static constexpr const char* TOP_COLOR = "_TopColor";
    static constexpr const char* BOTTOM_COLOR = "_BottomColor";
    static constexpr int BANDS = 48;

    Gradient() : Graphic(false) {}

    // Sets "_TopColor" or "_BottomColor"; another name is logged and ignored.
    void SetColor(std::string_view property, const Color& color);
    const Color& topColor() const { return mTop; }
    const Color& bottomColor() const { return mBottom; }

    void AddDrawCommands(UiDrawContext& context, const UiFrame& frame, const Color& color) override;

private:
    Color mTop = Color::White();
    Color mBottom = Color::Black();
};

}  // namespace vorlix
