#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Vector2.h"

namespace vorlix {

enum class PointerAction : std::uint8_t { Press, Move, Release, Cancel };

// One pointer event as a backend reports it: output pixels, origin top left, y down (the way
// windows report them; the event system flips y for game code).
struct PointerEvent {
    PointerAction action = PointerAction::Move;
    Vector2 position;
};

// The queue through which a backend (the SDL window, a headless script) feeds the event
// system one stream of pointer events: mouse and touch merged, synthetic duplicates already
// dropped. Events wait here until the next frame's input step dispatches them in order. A
// press while the pointer is already down, and moves or releases without a press, are
// ignored there, so a backend may pass what it sees.
class PointerInput {
public:
    PointerInput() { mEvents.reserve(64); }

    void Press(Vector2 position) { Push({PointerAction::Press, position}); }
    void Move(Vector2 position) { Push({PointerAction::Move, position}); }
    void Release(Vector2 position) { Push({PointerAction::Release, position}); }
    // The pointer went away without a release (touch cancelled, window lost): ends a drag,
    // no click.
    void Cancel() { Push({PointerAction::Cancel, {}}); }
    void Push(const PointerEvent& event) { mEvents.push_back(event); }

    std::span<const PointerEvent> pending() const { return mEvents; }
    bool empty() const { return mEvents.empty(); }
    void Clear() { mEvents.clear(); }

    // Moves the pending events into `out` (cleared first) and empties the queue.
    void TakeAll(std::vector<PointerEvent>& out) {
        out.clear();
        out.insert(out.end(), mEvents.begin(), mEvents.end());
        mEvents.clear();
    }

private:
    std::vector<PointerEvent> mEvents;
};

}  // namespace vorlix
