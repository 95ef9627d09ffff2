#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/base/Color.h"
#include "platform/ui/Gradient.h"

namespace vorlix {

// The consent scene's backdrop: a two-colour gradient on its own object, scaled from a unit
// square to the visible area and a little wider, so no edge shows.
class BackgroundView final : public Component {
public:
    static constexpr float WIDTH_FACTOR = 2.1f;
    static constexpr float HEIGHT_FACTOR = -2.0f;  // the quad's own y runs downwards

    BackgroundView() = default;
    BackgroundView(const Color& top, const Color& bottom) : mTopColor(top), mBottomColor(bottom) {}

    const Color& TopColor() const { return mTopColor; }
    const Color& BottomColor() const { return mBottomColor; }
    void setTopColor(const Color& color) { mTopColor = color; }
    void setBottomColor(const Color& color) { mBottomColor = color; }

    void SetColors();

protected:
    void OnCreated() override;

private:
    Color mTopColor = Color::White();
    Color mBottomColor = Color::Black();
    Ref<Gradient> mRenderer;
};

}  // namespace vorlix
