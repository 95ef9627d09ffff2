#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/render/Rect.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix::testing {

// Rectangles equal to a thousandth of a unit (layout works in floats).
inline void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// A headless engine with the canvas drawing system, the event system and one canvas whose
// output is `output` pixels.
class UiTest : public ::testing::Test {
protected:
    explicit UiTest(Vector2 output = {540.0f, 960.0f}) : mRunner(mEngine) {
        mDraw = &mEngine.AddSystem(std::make_unique<CanvasDrawSystem>());
        mDraw->setOutputSize(output);
        mEvents = &mEngine.AddSystem(std::make_unique<EventSystem>());
        GameObject& root = mEngine.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        mCanvas = &root.AddComponent<Canvas>();
    }

    // A child element with the given anchors, pivot, position and size.
    RectTransform& Element(const std::string& name, GameObject* parent = nullptr,
                           Vector2 position = {}, Vector2 size = {100.0f, 100.0f},
                           Vector2 anchor = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f}) {
        GameObject& object =
            mEngine.CreateObject(name, parent != nullptr ? parent : &mCanvas->gameObject());
        auto& rect = object.AddComponent<RectTransform>();
        rect.SetAnchors(anchor, anchor);
        rect.setPivot(pivot);
        rect.setAnchoredPosition(position);
        rect.setSizeDelta(size);
        return rect;
    }

    Image& ImageOn(RectTransform& rect, const Color& color = Color::White()) {
        return rect.gameObject().AddComponent<Image>(Sprite::None, color);
    }

    void Frames(int count) { mRunner.Run(count); }

    // The event system takes window positions (y down); tests think in canvas pixels, y up.
    Vector2 Window(Vector2 up) const { return {up.x, mDraw->outputSize().y - up.y}; }
    // Presses just beside `start` and moves onto it: the drag begins at `start`.
    void BeginAt(Vector2 start) {
        mEvents->input().Press(Window(start - Vector2{1.0f, 0.0f}));
        mEvents->input().Move(Window(start));
        Frames(1);
    }
    void MoveTo(Vector2 position) {
        mEvents->input().Move(Window(position));
        Frames(1);
    }
    void ReleaseAt(Vector2 position) {
        mEvents->input().Release(Window(position));
        Frames(1);
    }

    Engine mEngine;
    HeadlessRunner mRunner;
    CanvasDrawSystem* mDraw = nullptr;
    EventSystem* mEvents = nullptr;
    Canvas* mCanvas = nullptr;
};

}  // namespace vorlix::testing
