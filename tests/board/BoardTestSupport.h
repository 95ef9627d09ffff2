/*
 * Lets board tests build real screens from text pictures and then look at what is shown. The
 * fixture's constructor assembles view templates in the engine and wires them into the factories.
 * Build turns a picture into a model, puts it in the hub and has the screen factory make the
 * matching screen; the small helpers read tiles and positions back from it. The hub's model and
 * the copy count are static and outlive a single test, so the count is reset on construction and
 * the hub is emptied on destruction.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/ColorConfigManager.h"
#include "board/EmptyFieldPool.h"
#include "board/FieldViewFactory.h"
#include "board/GameplayScreen.h"
#include "board/GameplayScreenFactory.h"
#include "board/MovableAnimator.h"
#include "board/MovablePool.h"
#include "board/MovableViewFactory.h"
#include "board/TeleportFieldAnimator.h"
#include "board/TeleportFieldPool.h"
#include "board/WallFieldPool.h"
#include "core/Gameplay.h"
#include "tests/core/BoardPicture.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix::testing {

// Counts the view objects made: every copy of a template carries one.
class CopyCounter : public Component {
public:
    CopyCounter() = default;
    // Only copying counts. The default-constructed counters on the templates leave the number at
    // 0, so a 4 by 6 board with two blocks reads 24 + 2 = 26, and a rebuild served from the pools
    // adds nothing.
    CopyCounter(const CopyCounter& other) : Component(other) { ++sCopies; }
    static inline int sCopies = 0;
};

// The shade enters every colour, so sets made from different shades compare unequal and a test can
// tell which one a screen uses.
inline ColorConfig MakeColorSet(float shade) {
    ColorConfig config;
    config.backgroundColor = Color(shade, 0.1f, 0.1f);
    config.boardBackgroundColor = Color(0.2f, shade, 0.2f);
    config.tile1Color = Color(0.8f, 0.3f, shade);
    config.tile2Color = Color(0.3f, 0.8f, shade);
    config.uiColor = Color(0.9f, 0.9f, shade);
    config.screenAnimationColor = Color(shade, shade, 0.5f);
    return config;
}

// A headless canvas with colour sets, the four pools, the three factories and templates of
// every view, built in code as a scene would build them.
class BoardTest : public UiTest {
protected:
    BoardTest() {
        CopyCounter::sCopies = 0;
        GameObject& colors = mEngine.CreateObject("Colors");
        colors.AddComponent<ColorConfigManager>().setColorConfigs(
            {MakeColorSet(0.1f), MakeColorSet(0.5f)});

        mCellTemplate =
            &CellTemplate<EmptyFieldView, EmptyFieldAnimator, EmptyFieldReusable>("Cell");
        mTeleportTemplate =
            &CellTemplate<TeleportFieldView, TeleportFieldAnimator, TeleportFieldReusable>(
                "Teleport");
        GameObject& teleport = mTeleportTemplate->gameObject();
        GameObject& ring = teleport.CreateChild("Ring");
        auto& ringRect = ring.AddComponent<RectTransform>();
        ring.AddComponent<Image>(Sprite::TeleportRing);
        // The ring and front belong to the teleport alone, so they are added after the shared cell
        // parts and handed to components that CellTemplate has already attached.
        teleport.GetComponent<TeleportFieldAnimator>()->setRing(&ringRect);
        GameObject& front = teleport.CreateChild("Front");
        front.AddComponent<RectTransform>();
        teleport.GetComponent<TeleportFieldView>()->setFrontImages(
            {Ref<Image>(&front.AddComponent<Image>(Sprite::Cell))});

        GameObject& wall = mEngine.CreateTemplate("Wall");
        wall.AddComponent<RectTransform>().setSizeDelta({130.0f, 130.0f});
        // A wall has its image on the root and no "Tile" child, so Tile() must not be used on it.
        wall.AddComponent<Image>(Sprite::Block);
        wall.AddComponent<WallFieldView>();
        mWallTemplate = &wall.AddComponent<WallFieldReusable>();
        wall.AddComponent<CopyCounter>();

        GameObject& block = mEngine.CreateTemplate("Block");
        // Smaller than the 130 unit cell: (130 - 110) / 2 leaves a rim of 10 units on each side,
        // which is how far a block may lean toward the board's edge.
        block.AddComponent<RectTransform>().setSizeDelta({110.0f, 110.0f});
        block.AddComponent<Image>(Sprite::Block);
        block.AddComponent<MovableView>();
        block.AddComponent<MovableAnimator>();
        mBlockTemplate = &block.AddComponent<MovableReusable>();
        block.AddComponent<CopyCounter>();

        // The screen carries no CopyCounter, so the count covers cells and blocks only.
        GameObject& screen = mEngine.CreateTemplate("Screen");
        screen.AddComponent<RectTransform>().Stretch();
        screen.AddComponent<CanvasGroup>();
        mScreenTemplate = &screen.AddComponent<GameplayScreen>();
        GameObject& content = screen.CreateChild("Content");
        mScreenTemplate->setContentTransform(&content.AddComponent<RectTransform>());

        GameObject& factories = mEngine.CreateObject("Factories");
        auto& fieldFactory = factories.AddComponent<FieldViewFactory>();
        fieldFactory.setEmptyFieldTemplate(mCellTemplate);
        fieldFactory.setWallFieldTemplate(mWallTemplate);
        fieldFactory.setTeleportFieldTemplate(mTeleportTemplate);
        factories.AddComponent<MovableViewFactory>().setMovableViewTemplate(mBlockTemplate);
        mScreenFactory = &factories.AddComponent<GameplayScreenFactory>();
        mScreenFactory->setGameplayScreenTemplate(mScreenTemplate);
    }

    // Runs before mModel and the base fixture are torn down, so the static hub does not carry this
    // test's model into the next one.
    ~BoardTest() override { Gameplay::setModel(nullptr); }

    template <typename TView, typename TAnimator, typename TReusable>
    TReusable& CellTemplate(const std::string& name) {
        GameObject& cell = mEngine.CreateTemplate(name);
        cell.AddComponent<RectTransform>().setSizeDelta({130.0f, 130.0f});
        // Tile() finds this child by name, so the two strings must stay the same.
        GameObject& tile = cell.CreateChild("Tile");
        tile.AddComponent<RectTransform>().Stretch();
        Image& tileImage = tile.AddComponent<Image>(Sprite::Cell);
        // An unpainted cell shows no fill; tests measure painting as growth from 0 to 1.
        tileImage.setFillAmount(0.0f);
        cell.AddComponent<TView>();
        cell.AddComponent<TAnimator>().setTileImage(&tileImage);
        cell.AddComponent<CopyCounter>();
        return cell.AddComponent<TReusable>();
    }

    // Installs the model in the hub (the screen follows the hub's model) and builds its screen.
    GameplayScreen& Build(const std::vector<std::string>& picture, int levelID = 1) {
        mModel = ModelFromPicture(picture, levelID);
        Gameplay::setModel(mModel);
        GameplayScreen* screen = mScreenFactory->CreateGameplayScreen(*mModel);
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    static Image& Tile(FieldView& view) {
        return *view.gameObject().FindChild("Tile")->GetComponent<Image>();
    }
    Image& TileAt(GameplayScreen& screen, Coords cell) {
        FieldView* view = screen.GetFieldView(cell);
        EXPECT_NE(view, nullptr);
        return Tile(*view);
    }
    static Vector2 PositionOf(Component& view) {
        // Relative to the screen's content, where cells lie 130 units apart: a block at (3, 5)
        // reads (390, 650).
        return RectTransform::Of(view.gameObject())->anchoredPosition();
    }

    EmptyFieldReusable* mCellTemplate = nullptr;
    TeleportFieldReusable* mTeleportTemplate = nullptr;
    WallFieldReusable* mWallTemplate = nullptr;
    MovableReusable* mBlockTemplate = nullptr;
    GameplayScreen* mScreenTemplate = nullptr;
    GameplayScreenFactory* mScreenFactory = nullptr;
    std::shared_ptr<GameplayModel> mModel;
};

}  // namespace vorlix::testing
