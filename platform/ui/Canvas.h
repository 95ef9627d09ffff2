#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/base/Vector2.h"
#include "platform/text/FixedTextMeasurer.h"
#include "platform/text/TextMeasurer.h"
#include "platform/ui/UiFrame.h"

namespace vorlix {

class Engine;

// The root of a UI tree: one per scene. Its object's rectangle always fills the output, and
// UI units are canvas units: the 1080 × 1920 portrait reference is scaled to the output by
// the larger factor at which it still fits whole (the shorter way round keeps its reference
// length, the other grows). y grows upward from the bottom-left corner.
//
// The canvas drawing system tells every canvas the output size and the text measurer of
// the renderer; until it does, the output is the reference size and texts are measured
// with fixed advances.
class Canvas final : public Component {
public:
    static constexpr Vector2 REFERENCE_RESOLUTION{1080.0f, 1920.0f};

    Canvas() = default;

    Vector2 referenceResolution() const { return mReference; }
    void setReferenceResolution(Vector2 reference);
    // Output pixels.
    Vector2 outputSize() const { return mOutput; }
    void setOutputSize(Vector2 pixels);
    // Output pixels per canvas unit.
    float scaleFactor() const { return mScale; }
    // The canvas's extent in canvas units.
    Vector2 size() const { return mOutput / mScale; }

    // Canvases are drawn in ascending order (later on top), hit-tested the other way.
    int sortingOrder() const { return mSortingOrder; }
    void setSortingOrder(int order) { mSortingOrder = order; }

    TextMeasurer& textMeasurer() const;
    void setTextMeasurer(TextMeasurer* measurer) { mMeasurer = measurer; }

    // The frame of the canvas's own object: the whole output.
    UiFrame RootFrame() const;
    // Output pixels (y up) to canvas units and back.
    Vector2 ScreenToCanvas(Vector2 pixels) const { return pixels / mScale; }
    Vector2 CanvasToScreen(Vector2 units) const { return units * mScale; }
    // Output pixels with y up to the window's way (origin top left, y down) and back: what a
    // script that presses at an element's centre feeds the pointer queue.
    Vector2 ScreenToWindow(Vector2 pixels) const { return {pixels.x, mOutput.y - pixels.y}; }
    Vector2 WindowToScreen(Vector2 window) const { return {window.x, mOutput.y - window.y}; }

    // Not under another canvas (a canvas inside a canvas lays out as a plain element).
    bool isRootCanvas() const;

    // The active root canvases of `engine`, in drawing order. Reuses `out`.
    static void RootCanvases(const Engine& engine, std::vector<Canvas*>& out);
    // Every canvas that measures with `measurer` goes back to fixed advances (its owner is
    // going away).
    static void ForgetMeasurer(const TextMeasurer* measurer);

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

private:
    void Rescale();

    Vector2 mReference = REFERENCE_RESOLUTION;
    Vector2 mOutput = REFERENCE_RESOLUTION;
    float mScale = 1.0f;
    int mSortingOrder = 0;
    TextMeasurer* mMeasurer = nullptr;
};

}  // namespace vorlix
