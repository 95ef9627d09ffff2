#pragma once

namespace vorlix {

class Engine;

// The steps of one frame, in the order the engine runs them.
enum class FrameStep {
    Idle,        // between frames
    Input,       // 1. pointer and key events through the event system
    Start,       // 2. OnStart of components that have not started
    Frame,       // 3. OnFrame of active components
    Tasks,       // 4. tasks whose frame or time has come, then timed calls
    Draw,        // 5. layout, then drawing
    EndOfFrame,  // 6. tasks waiting for the end of the frame (screen capture)
    Cleanup,     // 7. destroys and scene loads requested during the frame
};

// A part of the engine that takes part in every frame: the event system, the canvas layout,
// the renderer, a screen grabber. Systems run in ascending order (then in the order added)
// within each hook; every hook is optional.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;

    // Once, when the system is added: the engine it belongs to from now on.
    virtual void OnAdded(Engine&) {}

    // Before step 1; the clock has already moved to this frame.
    virtual void OnFrameBegin(Engine&) {}
    // Step 1.
    virtual void OnInput(Engine&) {}
    // Step 5: every system's OnLayout, then every system's OnDraw.
    virtual void OnLayout(Engine&) {}
    virtual void OnDraw(Engine&) {}
    // Step 6, after the tasks that waited for the end of the frame (a presenter goes here).
    virtual void OnEndOfFrame(Engine&) {}
    // After step 7: the frame is complete.
    virtual void OnFrameEnd(Engine&) {}
};

}  // namespace vorlix
