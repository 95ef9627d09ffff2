/*
 * Takes a copy of the block template from MovablePool and tints it before handing it out.
 */
#include "board/MovableViewFactory.h"

#include "board/MovablePool.h"
#include "platform/base/Log.h"

namespace vorlix {

MovableView* MovableViewFactory::CreateMovableView(const ColorConfig& colorConfig, std::int32_t) {
    const MovableReusable* blueprint = mMovableViewTemplate.get();
    if (blueprint == nullptr) {
        Log::Error("MovableViewFactory: no block view template");
        return nullptr;
    }
    MovableView* view = MovablePool::Instance().GetInstance(*blueprint).movableView();
    if (view != nullptr) {
        // A reused copy may still have its last colour, so every take sets it.
        view->setColor(colorConfig.backgroundColor);
    }
    return view;
}

}  // namespace vorlix
