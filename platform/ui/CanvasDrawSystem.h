#pragma once

#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/base/Vector2.h"
#include "platform/render/DrawList.h"
#include "platform/text/FixedTextMeasurer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiDrawContext.h"
#include "platform/ui/UiFrame.h"

namespace vorlix {

class Canvas;

// Lays out and draws the canvases in the drawing step: every root canvas in sorting order,
// each tree in sibling order (children over their parent, later siblings over earlier
// ones), with group alpha applied, into one draw list that goes to the renderer. A steady
// frame allocates nothing: the list keeps its storage and texts are laid out again only when
// they change.
//
// Before the input step it tells every canvas the output size and text measurer, so the
// input step and game code see the layout of this frame's output. It shows the frame
// (Renderer::EndFrame) in its OnEndOfFrame, after the tasks that waited for the end of the
// frame: a system that reads the pixels in its own OnEndOfFrame must come before it in
// order.
class CanvasDrawSystem final : public EngineSystem {
public:
    // Without a renderer it only builds the list (tests, benchmarks), for `outputSize`.
    explicit CanvasDrawSystem(Renderer* renderer = nullptr);
    ~CanvasDrawSystem() override;
    CanvasDrawSystem(const CanvasDrawSystem&) = delete;
    CanvasDrawSystem& operator=(const CanvasDrawSystem&) = delete;

    Renderer* renderer() const { return mRenderer; }
    void setRenderer(Renderer* renderer) { mRenderer = renderer; }
    // Used when there is no renderer.
    void setOutputSize(Vector2 pixels) { mOutputSize = pixels; }
    Vector2 outputSize() const;
    TextMeasurer& textMeasurer();
    // Whether EndFrame (showing the frame) is called at the end of the frame; a backend that
    // presents on its own switches it off.
    void setPresents(bool presents) { mPresents = presents; }

    const DrawList& drawList() const { return mList; }

    // Tells the engine's canvases the output size and measurer.
    void UpdateCanvases(const Engine& engine);
    // Lays out and fills the draw list for the engine's canvases, without drawing.
    void BuildDrawList(const Engine& engine);
    // Has the renderer make ahead what `object`'s subtree will need once shown as it is laid
    // out now, at full alpha (Renderer::Prepare): a screen that a transition reveals later.
    void Prepare(const Engine& engine, const GameObject& object);
    // The frame about to be drawn reveals content that then holds still
    // (Renderer::ExpectSteadyFrame).
    void ExpectSteadyFrame() {
        if (mRenderer != nullptr) {
            mRenderer->ExpectSteadyFrame();
        }
    }

    // Something drawn until now has gone for good (Renderer::ReleaseUnused).
    void ReleaseUnused() {
        if (mRenderer != nullptr) {
            mRenderer->ReleaseUnused();
        }
    }

    void OnFrameBegin(Engine& engine) override;
    void OnLayout(Engine& engine) override;
    void OnDraw(Engine& engine) override;
    void OnEndOfFrame(Engine& engine) override;

private:
    struct WalkState {
        float alpha;
        bool interactable;
        bool shown = true;  // false on the way down to a subtree being prepared
    };
    // Adds the canvases' trees to `list`: all of them, or only the subtree being prepared.
    void AddCanvases(DrawList& list);
    // Draws `object` (placed at `frame`) and its subtree.
    void DrawObject(UiDrawContext& context, const GameObject& object, const UiFrame& frame,
                    WalkState state);

    Renderer* mRenderer;
    Vector2 mOutputSize{1080.0f, 1920.0f};
    FixedTextMeasurer mFallbackMeasurer;
    DrawList mList;
    DrawList mPrepared;
    const GameObject* mPreparing = nullptr;
    std::vector<Canvas*> mCanvases;
    TextMeasurer* mGivenMeasurer = nullptr;  // what the canvases were told to measure with
    bool mPresents = true;
    bool mFrameBegun = false;
};

}  // namespace vorlix
