#include "screen/ScreenView.h"

#include "platform/engine/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void ScreenView::OnCreated() {
    mRectTransform = GetComponent<RectTransform>();
    mGroup = GetComponent<CanvasGroup>();
}

void ScreenView::DestroyScreen() {
    // A second call before the destruction takes effect must not hand views back twice.
    if (mDestroying) {
        return;
    }
    mDestroying = true;
    GameObject& object = gameObject();
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        if (auto* handler = dynamic_cast<PreDestroyHandler*>(&object.component(i))) {
            handler->OnPreDestroy();
        }
    }
    if (Recycle()) {
        return;
    }
    engine().Destroy(object);
}

}  // namespace vorlix
