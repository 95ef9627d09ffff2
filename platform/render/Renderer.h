#pragma once

#include <string>

#include "platform/render/Bitmap.h"
#include "platform/base/Color.h"
#include "platform/render/DrawCommand.h"
#include "platform/render/DrawList.h"
#include "platform/text/TextMeasurer.h"

namespace vorlix {

// What the UI canvas draws through. A frame is BeginFrame, any number of Draw calls,
// optionally ReadPixels (a capture sees everything drawn so far), then EndFrame, which
// shows the frame. Coordinates are output pixels, y down, origin top left; the output
// size can differ from the window size on high-density screens.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual int outputWidth() const = 0;
    virtual int outputHeight() const = 0;

    virtual void BeginFrame(const Color& clearColor) = 0;
    virtual void Draw(const DrawCommand& command) = 0;
    virtual void EndFrame() = 0;

    // The pixels drawn in the current frame as an RGB bitmap; false when they cannot be
    // read (out is left empty).
    virtual bool ReadPixels(Bitmap& out) = 0;
    // The current frame as an 8-bit RGB PNG file (a screenshot); false, with the reason in
    // the log, when it cannot be captured or written.
    virtual bool SavePng(const std::string& path) = 0;

    // Makes ahead what drawing these commands would need (sprites at their sizes and tints,
    // lines of text) without drawing anything: content about to appear, such as the next
    // screen under a transition, then adds nothing to the frame it first shows on. Nothing by
    // default.
    virtual void Prepare(const DrawList& list) { (void)list; }
    // What the next Prepare makes ahead is to move from there at a new size every frame (a
    // card shrinking away): room is made ahead for drawing its large parts so. Nothing by
    // default.
    virtual void ExpectMotionFromPrepared() {}
    // The next frame reveals content that holds still from then on (the screen a transition
    // swaps in, the backdrop resized for it): drawn at once as a steady frame would be, not
    // through stand-ins replaced a frame later. Nothing by default.
    virtual void ExpectSteadyFrame() {}
    // Content has gone for good (a screen closed): what the next frame draws without it is
    // all that is kept, and the rest (its textures, at any size) is freed after that frame
    // rather than when it would age out. Nothing by default.
    virtual void ReleaseUnused() {}

    // Measures text exactly as this renderer draws it; lay texts out with it.
    virtual TextMeasurer& textMeasurer() = 0;

    void Draw(const DrawList& list) {
        for (const DrawCommand& command : list.commands()) {
            Draw(command);
        }
    }
    // BeginFrame with the list's clear colour, then the list; EndFrame is left to the
    // caller so that a capture can come in between. A renderer may draw only what differs
    // from the frame it drew before, as long as the picture is the same.
    virtual void DrawFrame(const DrawList& list) {
        BeginFrame(list.clearColor());
        Draw(list);
    }
};

}  // namespace vorlix
