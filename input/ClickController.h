#pragma once

#include "input/SwipeController.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/ui/PointerHandlers.h"

namespace vorlix {

// Turns a tap on its element into OnClick, never the release of a swipe: the event system
// delivers a release's click before the end of the drag it finishes, so a swipe is still
// under way when its click arrives. Switched off (disabled), taps raise nothing.
class ClickController : public SingletonBehaviour<ClickController>, public IPointerClickHandler {
public:
    Event<> OnClick;

    void OnPointerClick(PointerEventData& data) override;

private:
    Ref<SwipeController> mSwipeController;
};

}  // namespace vorlix
