#pragma once

#include "screen/ColorConfig.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// Implemented by components that must tidy up just before their screen is destroyed (the
// board screen hands its pooled views back there).
class PreDestroyHandler {
public:
    virtual void OnPreDestroy() = 0;

protected:
    ~PreDestroyHandler() = default;
};

// Base of every screen the game shows. The screen template sets the content rectangle; the
// factory that builds a screen sets its colour set.
class ScreenView : public Component {
public:
    ScreenView() = default;
    ScreenView(const ScreenView& other) = default;

    // Where the screen's content (the board's views) is placed.
    RectTransform* ContentTransform() const { return mContentTransform.get(); }
    RectTransform* contentTransform() const { return mContentTransform.get(); }
    void setContentTransform(RectTransform* content) { mContentTransform = content; }
    // The screen's own rectangle and group, found on its object when it is created.
    RectTransform* rectTransform() const { return mRectTransform.get(); }
    CanvasGroup* group() const { return mGroup.get(); }

    const ColorConfig& colorConfig() const { return mColorConfig; }
    void setColorConfig(const ColorConfig& config) { mColorConfig = config; }

    // Lets every component of the screen's object that handles it tidy up, then destroys the
    // object (at the end of the frame), or gives it back to its pool when it has one.
    void DestroyScreen();

protected:
    void OnCreated() override;
    // A pooled screen takes itself back here and answers true; the object then stays.
    virtual bool Recycle() { return false; }
    // A recycled screen taken out of its pool again can be destroyed again.
    void Revive() { mDestroying = false; }

private:
    Ref<RectTransform> mContentTransform;
    Ref<RectTransform> mRectTransform;
    Ref<CanvasGroup> mGroup;
    // Kept by value: six colours are cheap to copy and a copy can never dangle.
    ColorConfig mColorConfig;
    bool mDestroying = false;
};

}  // namespace vorlix
