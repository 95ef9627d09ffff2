/*
 * Hands out cell views from the pools, one pool for each kind of cell. Each method needs its
 * template and returns null, with an error logged, when it is not set. Instances may have been
 * used before, so state left from an earlier level is overwritten before the view is returned.
 */
#include "board/FieldViewFactory.h"

#include "board/EmptyFieldPool.h"
#include "board/TeleportFieldPool.h"
#include "board/WallFieldPool.h"
#include "platform/base/Log.h"
#include "platform/ui/Image.h"

namespace vorlix {

EmptyFieldView* FieldViewFactory::CreateEmptyFieldView() {
    const EmptyFieldReusable* blueprint = mEmptyFieldTemplate.get();
    if (blueprint == nullptr) {
        Log::Error("FieldViewFactory: no empty field template");
        return nullptr;
    }
    EmptyFieldView* view = EmptyFieldPool::Instance().GetInstance(*blueprint).emptyFieldView();
    if (view != nullptr) {
        // Clears the painted flag; a reused cell that kept it would ignore its next paint.
        view->Reset();
    }
    return view;
}

WallFieldView* FieldViewFactory::CreateWallFieldView(const ColorConfig& colorConfig) {
    const WallFieldReusable* blueprint = mWallFieldTemplate.get();
    if (blueprint == nullptr) {
        Log::Error("FieldViewFactory: no wall field template");
        return nullptr;
    }
    WallFieldReusable& reusable = WallFieldPool::Instance().GetInstance(*blueprint);
    if (Image* image = reusable.image()) {
        // Coloured on every request, because the colours depend on the level being built.
        image->setColor(colorConfig.backgroundColor);
    }
    return reusable.wallFieldView();
}

TeleportFieldView* FieldViewFactory::CreateTeleportFieldView(const ColorConfig& colorConfig) {
    const TeleportFieldReusable* blueprint = mTeleportFieldTemplate.get();
    if (blueprint == nullptr) {
        Log::Error("FieldViewFactory: no teleport field template");
        return nullptr;
    }
    TeleportFieldView* view =
        TeleportFieldPool::Instance().GetInstance(*blueprint).teleportFieldView();
    // The view can be null if the lookup fails, and callers then receive that null.
    if (view != nullptr) {
        view->Reset();
        view->SetColors(colorConfig);
    }
    return view;
}

}  // namespace vorlix
