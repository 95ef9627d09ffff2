/*
 * Assembles the surface on a new child object: a stretched rectangle, an image to catch presses,
 * then the components that act on input. The order of the later steps matters, because a component
 * may look for an earlier one as it becomes active. The returned pointers only refer to what was
 * built.
 */
#include "input/InputSurface.h"

#include <utility>

#include "input/BackButtonHandler.h"
#include "input/ClickController.h"
#include "input/SwipeController.h"
#include "input/TouchInputController.h"
#include "platform/base/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

InputSurface::Parts InputSurface::Create(GameObject& parent, std::string name) {
    GameObject& object = parent.CreateChild(std::move(name));
    object.AddComponent<RectTransform>().Stretch();
    object.AddComponent<Image>(Sprite::None, Color::Clear());
    Parts parts;
    parts.object = &object;
    parts.swipeController = &object.AddComponent<SwipeController>();
    parts.clickController = &object.AddComponent<ClickController>();
    // After the recogniser: the move applier subscribes to it when it becomes active.
    object.AddComponent<TouchInputController>();
    object.AddComponent<BackButtonHandler>();
    return parts;
}

}  // namespace vorlix
