/*
 * Fits the UI reference size to the output and says which canvases an engine draws and in what
 * order. A change of output or reference size goes through Rescale, and size and RootFrame derive
 * the layout from the resulting factor. Active canvases sit in a process-wide list, filled and
 * emptied by the activation callbacks, which RootCanvases and ForgetMeasurer search.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {
namespace {

std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

// size() divides by the scale and Rescale by the reference, so zero, negative, NaN and infinite
// sizes have to stop here.
bool Usable(Vector2 size) {
    return std::isfinite(size.x) && std::isfinite(size.y) && size.x >= 1.0f && size.y >= 1.0f;
}

}  // namespace

void Canvas::setReferenceResolution(Vector2 reference) {
    if (!Usable(reference)) {
        Log::Error("Canvas: unusable reference resolution; keeping " +
                   std::to_string(static_cast<int>(mReference.x)) + "x" +
                   std::to_string(static_cast<int>(mReference.y)));
        return;
    }
    mReference = reference;
    Rescale();
}

void Canvas::setOutputSize(Vector2 pixels) {
    // A minimised window reports nothing useful; keep the last layout until it comes back.
    if (!Usable(pixels) || pixels == mOutput) {
        return;
    }
    mOutput = pixels;
    Rescale();
}

void Canvas::Rescale() {
    // An output of 540 x 1200 with the 1080 x 1920 reference gives min(0.5, 0.625) = 0.5, so
    // size() is 1080 x 2400 units.
    mScale = std::min(mOutput.x / mReference.x, mOutput.y / mReference.y);
}

TextMeasurer& Canvas::textMeasurer() const {
    static FixedTextMeasurer fallback;
    return mMeasurer != nullptr ? *mMeasurer : fallback;
}

UiFrame Canvas::RootFrame() const {
    UiFrame frame;
    frame.origin = mOutput * 0.5f;
    frame.scale = {mScale, mScale};
    const Vector2 units = size();
    frame.rect = {-units.x * 0.5f, -units.y * 0.5f, units.x, units.y};
    return frame;
}

bool Canvas::isRootCanvas() const {
    const GameObject* parent = gameObject().parent();
    return parent == nullptr || parent->GetComponentInParent<Canvas>() == nullptr;
}

void Canvas::RootCanvases(const Engine& engine, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* canvas : Registry()) {
        if (&canvas->engine() == &engine && canvas->isRootCanvas()) {
            out.push_back(canvas);
        }
    }
    // Insertion sort: stable, and unlike std::stable_sort it needs no buffer (this runs
    // every frame, which must not allocate).
    for (std::size_t i = 1; i < out.size(); ++i) {
        Canvas* moving = out[i];
        std::size_t j = i;
        // The strict comparison leaves canvases of equal order in the order they were activated.
        for (; j > 0 && out[j - 1]->sortingOrder() > moving->sortingOrder(); --j) {
            out[j] = out[j - 1];
        }
        out[j] = moving;
    }
}

void Canvas::ForgetMeasurer(const TextMeasurer* measurer) {
    for (Canvas* canvas : Registry()) {
        if (canvas->mMeasurer == measurer) {
            canvas->mMeasurer = nullptr;
        }
    }
}

void Canvas::OnCreated() {
    if (RectTransform* rect = RectTransform::Of(gameObject()); rect && !rect->mCanvas) {
        rect->mCanvas = this;
    }
}

void Canvas::OnActivated() {
    Registry().push_back(this);
    // The list must hold this canvas before the call; a root canvas then has the real output size
    // and measurer at once, not from the next frame's start.
    if (auto* system = engine().GetSystem<CanvasDrawSystem>()) {
        system->UpdateCanvases(engine());
    }
}

void Canvas::OnDeactivated() {
    std::erase(Registry(), this);
}

void Canvas::OnDestroyed() {
    // Removing an absent pointer does nothing, so a canvas that OnDeactivated already took out
    // causes no trouble.
    std::erase(Registry(), this);
    if (RectTransform* rect = RectTransform::Of(gameObject());
        rect && rect->mCanvas.get() == this) {
        rect->mCanvas = nullptr;
    }
}

}  // namespace vorlix
