/*
 * Keeps one pooled template for each of three cell kinds and makes cell views from them on
 * request. A kind's template has to be set before its Create call, or that call gives none. Walls
 * and teleports take their colours when made, while GameplayScreen hands an empty cell its colours
 * when it is filled.
 */
#pragma once

#include "screen/ColorConfig.h"
#include "board/EmptyFieldReusable.h"
#include "board/TeleportFieldReusable.h"
#include "board/WallFieldReusable.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"

namespace vorlix {

class EmptyFieldView;
class TeleportFieldView;
class WallFieldView;

// Takes cell views from their pools, clean and coloured for a level.
class FieldViewFactory : public SingletonBehaviour<FieldViewFactory> {
public:
    FieldViewFactory() = default;
    // A copied factory refers to the same three templates.
    FieldViewFactory(const FieldViewFactory&) = default;

    void setEmptyFieldTemplate(EmptyFieldReusable* blueprint) { mEmptyFieldTemplate = blueprint; }
    void setWallFieldTemplate(WallFieldReusable* blueprint) { mWallFieldTemplate = blueprint; }
    void setTeleportFieldTemplate(TeleportFieldReusable* blueprint) {
        mTeleportFieldTemplate = blueprint;
    }

    // Each returns none (logged) when its template is missing.
    EmptyFieldView* CreateEmptyFieldView();
    WallFieldView* CreateWallFieldView(const ColorConfig& colorConfig);
    TeleportFieldView* CreateTeleportFieldView(const ColorConfig& colorConfig);

private:
    Ref<EmptyFieldReusable> mEmptyFieldTemplate;
    Ref<WallFieldReusable> mWallFieldTemplate;
    Ref<TeleportFieldReusable> mTeleportFieldTemplate;
};

}  // namespace vorlix
