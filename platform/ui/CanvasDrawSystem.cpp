/*
 * Turns the trees of an engine's root canvases into one draw list and passes it to the renderer.
 * OnFrameBegin hands the canvases the output size and measurer, OnLayout refreshes them and walks
 * the trees, OnDraw submits the list and OnEndOfFrame presents it. Prepare uses the same walk with
 * mPreparing set, so that only one subtree adds commands, into a list of its own.
 */
#include "platform/ui/CanvasDrawSystem.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"

namespace vorlix {

CanvasDrawSystem::CanvasDrawSystem(Renderer* renderer) : mRenderer(renderer) {
    mList.Reserve(256);
    mCanvases.reserve(4);
}

CanvasDrawSystem::~CanvasDrawSystem() {
    // Canvases may outlive this system, so none may keep a pointer to its own measurer or to the
    // renderer's.
    Canvas::ForgetMeasurer(mGivenMeasurer);
    Canvas::ForgetMeasurer(&mFallbackMeasurer);
}

Vector2 CanvasDrawSystem::outputSize() const {
    if (mRenderer != nullptr) {
        return {static_cast<float>(mRenderer->outputWidth()),
                static_cast<float>(mRenderer->outputHeight())};
    }
    return mOutputSize;
}

TextMeasurer& CanvasDrawSystem::textMeasurer() {
    return mRenderer != nullptr ? mRenderer->textMeasurer() : mFallbackMeasurer;
}

void CanvasDrawSystem::UpdateCanvases(const Engine& engine) {
    Canvas::RootCanvases(engine, mCanvases);
    const Vector2 size = outputSize();
    TextMeasurer& measurer = textMeasurer();
    // The reset covers every active canvas, not only the roots below: one that was told as a root
    // may sit under another canvas by now.
    if (mGivenMeasurer != &measurer) {
        Canvas::ForgetMeasurer(mGivenMeasurer);  // a renderer that was replaced
        mGivenMeasurer = &measurer;
    }
    for (Canvas* canvas : mCanvases) {
        canvas->setOutputSize(size);
        canvas->setTextMeasurer(&measurer);
    }
}

void CanvasDrawSystem::BuildDrawList(const Engine& engine) {
    mList.Clear();
    const Camera* camera = Camera::Main(engine);
    mList.SetClearColor(camera != nullptr ? camera->clearColor() : Color::Black());
    UpdateCanvases(engine);
    AddCanvases(mList);
}

void CanvasDrawSystem::Prepare(const Engine& engine, const GameObject& object) {
    if (mRenderer == nullptr || !object.activeInHierarchy()) {
        return;
    }
    mPrepared.Clear();
    mPreparing = &object;
    UpdateCanvases(engine);
    AddCanvases(mPrepared);
    mPreparing = nullptr;
    mRenderer->Prepare(mPrepared);
}

// mCanvases holds plain pointers, so UpdateCanvases has to run just before. Activating a canvas
// refills the vector and must not happen during this loop.
void CanvasDrawSystem::AddCanvases(DrawList& list) {
    for (Canvas* canvas : mCanvases) {
        const GameObject& root = canvas->gameObject();
        if (!root.activeInHierarchy()) {
            continue;
        }
        UiDrawContext context{list, canvas->textMeasurer(), canvas->outputSize().y,
                              canvas->scaleFactor()};
        DrawObject(context, root, canvas->RootFrame(),
                   {1.0f, true, mPreparing == nullptr || mPreparing == &root});
    }
}

void CanvasDrawSystem::DrawObject(UiDrawContext& context, const GameObject& object,
                                  const UiFrame& frame, WalkState state) {
    const UiTree::Parts parts = UiTree::PartsOf(object);
    // The state is a copy, so a group affects its own object and those below but no siblings.
    // Alphas multiply: two nested groups at 0.5 and a graphic at 0.8 draw at 0.2.
    if (parts.group != nullptr && parts.group->enabled()) {
        state.alpha *= parts.group->alpha();
        state.interactable = state.interactable && parts.group->interactable();
    }
    // Comes after the group step so that the fade of the object's own group is dropped along with
    // its ancestors'; groups further down still apply.
    if (mPreparing == &object) {
        state = {1.0f, true, true};  // as it will be once shown
    }
    if (!state.shown) {
        // On the way to the subtree being prepared: only the frames matter.
        for (std::size_t i = 0; i < object.childCount(); ++i) {
            const GameObject& child = object.child(i);
            if (child.activeInHierarchy()) {
                const RectTransform* rect = RectTransform::Of(child);
                DrawObject(context, child, rect != nullptr ? rect->ChildFrame(frame) : frame,
                           {state.alpha, state.interactable, mPreparing == &child});
            }
        }
        return;
    }
    if (state.alpha <= 0.0f) {
        return;  // nothing below can show
    }
    if (Graphic* graphic = parts.graphic; graphic != nullptr && graphic->isActiveAndEnabled()) {
        Color color = graphic->DrawColor(state.interactable);
        color.a *= state.alpha;
        if (color.a > 0.0f) {
            graphic->AddDrawCommands(context, frame, color);
        }
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        const GameObject& child = object.child(i);
        if (!child.activeInHierarchy()) {
            continue;
        }
        // A child without a RectTransform passes its parent's frame on unchanged.
        const RectTransform* rect = RectTransform::Of(child);
        DrawObject(context, child, rect != nullptr ? rect->ChildFrame(frame) : frame, state);
    }
}

void CanvasDrawSystem::OnFrameBegin(Engine& engine) {
    UpdateCanvases(engine);
}

void CanvasDrawSystem::OnLayout(Engine& engine) {
    BuildDrawList(engine);
}

void CanvasDrawSystem::OnDraw(Engine&) {
    if (mRenderer != nullptr) {
        mRenderer->DrawFrame(mList);
        mFrameBegun = true;
    }
}

void CanvasDrawSystem::OnEndOfFrame(Engine&) {
    // mFrameBegun pairs EndFrame with a DrawFrame of this frame; it is cleared either way, so a
    // frame without drawing is not presented.
    if (mRenderer != nullptr && mFrameBegun && mPresents) {
        mRenderer->EndFrame();
    }
    mFrameBegun = false;
}

}  // namespace vorlix
