/*
 * Assembles the screen of a level: takes an idle screen or copies the template, colours it, fills
 * it with cell and block views and adds a tutorial overlay if there is one. Screens return through
 * ReleaseScreen and wait, inactive, in mIdleScreens until TakeScreen picks the latest. Their view
 * lists are taken out, refilled and moved back by Initialize, so the memory is kept from level to
 * level. Idle screens belong to one template and are dropped when another is set.
 */
#include "board/GameplayScreenFactory.h"

#include "board/ColorConfigManager.h"
#include "board/EmptyFieldView.h"
#include "board/FieldViewFactory.h"
#include "board/GameplayScreen.h"
#include "board/MovableView.h"
#include "board/MovableViewFactory.h"
#include "board/TeleportFieldView.h"
#include "board/WallFieldView.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "core/Movable.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

GameplayScreen* GameplayScreenFactory::CreateGameplayScreen(GameplayModel& model,
                                                            GameObject* parent) {
    const GameplayScreen* blueprint = mGameplayScreenTemplate.get();
    if (blueprint == nullptr) {
        Log::Error("GameplayScreenFactory: no gameplay screen template");
        return nullptr;
    }
    GameplayScreen& screen = TakeScreen(*blueprint, parent);
    const ColorConfig& colorConfig = ColorConfigManager::Instance().GetColorConfig(model.levelID());
    // The screen's handlers later pass these colours to Fill and MockFill.
    screen.setColorConfig(colorConfig);

    RectTransform* content = screen.ContentTransform();
    if (content == nullptr) {
        Log::Error("GameplayScreenFactory: the screen has no content rectangle; using its own");
        content = screen.rectTransform();
    }
    const Map& map = model.map();
    if (content != nullptr) {
        // The screen's own lists from its last level, so that a warm build allocates nothing.
        std::vector<FieldView*> fields;
        std::vector<MovableView*> movables;
        screen.TakeViewLists(fields, movables);
        fields.reserve(mLargestBoard.first);
        movables.reserve(mLargestBoard.second);
        // Cells, blocks and the walls' joins (which are the walls' own children).
        content->gameObject().ReserveChildren(mLargestBoard.first + mLargestBoard.second);
        AddFields(map, *content, colorConfig, fields);
        // Blocks are added after the cells because later siblings are drawn over earlier ones.
        AddMovables(map, *content, colorConfig, movables);
        screen.Initialize(map.size(), std::move(fields), std::move(movables));
        // Shifts the content back by half the span from the first cell to the last, 65 being half
        // a tile (143 squared is the 1.1 tiles of JUMP_DISTANCE_SQUARED, so a tile is 130). A 5 by
        // 3 board moves by (4, 2) * -65 = (-260, -130).
        content->setAnchoredPosition((map.size() - Coords::one) * -65.0f);
    } else {
        Log::Error("GameplayScreenFactory: the screen has no rectangle; the board is empty");
        screen.Initialize(Coords::zero, {}, {});
    }
    AddTutorial(model.levelID(), screen, colorConfig);
    return &screen;
}

GameplayScreen& GameplayScreenFactory::TakeScreen(const GameplayScreen& blueprint,
                                                  GameObject* parent) {
    // The old template's address is only compared, not followed, so that template may be gone by
    // now.
    if (mIdleBlueprint != &blueprint) {
        // Screens of an older template are not shown again.
        for (Ref<GameplayScreen>& idle : mIdleScreens) {
            if (GameplayScreen* screen = idle.get()) {
                engine().Destroy(screen->gameObject());
            }
        }
        mIdleScreens.clear();
        mIdleBlueprint = &blueprint;
    }
    while (!mIdleScreens.empty()) {
        GameplayScreen* screen = mIdleScreens.back().get();
        mIdleScreens.pop_back();
        if (screen == nullptr || screen->gameObject().destroyPending()) {
            continue;  // destroyed with the objects around it
        }
        // Reuse comes before activation, so that mReleased is already cleared when the screen
        // starts to follow the new level.
        screen->Reuse();
        GameObject& object = screen->gameObject();
        object.SetParent(parent);
        // Active again only once in place, so that it follows the level now in play.
        object.SetActive(true);
        if (CanvasGroup* group = screen->group()) {
            // As a new copy would start (the transition leaves it at 1, a refused swap not).
            const auto* original = blueprint.gameObject().GetComponent<CanvasGroup>();
            group->setAlpha(original != nullptr ? original->alpha() : 1.0f);
        }
        return *screen;
    }
    GameplayScreen& screen = engine().Instantiate(blueprint, parent);
    // A fresh copy belongs to no pool; without this its Recycle would give false and it would
    // serve one level only. Idle screens still have it set.
    screen.setPool(this);
    return screen;
}

bool GameplayScreenFactory::ReleaseScreen(GameplayScreen& screen) {
    GameObject& object = screen.gameObject();
    // A screen parked under a factory that is going away would go with it, and a template must
    // stay out of the idle list.
    if (gameObject().beingDestroyed() || object.beingDestroyed() || object.isTemplate()) {
        return false;
    }
    if (RectTransform* overlay = screen.tutorialOverlay()) {
        // Tutorials are made for each level; the next level brings its own.
        overlay->gameObject().SetActive(false);
        engine().Destroy(overlay->gameObject());
    }
    // Inactive first, so that it stops following the level while still in place.
    object.SetActive(false);
    object.SetParent(&gameObject());
    // Grows in steps of four: a full list of 4 gets room for 8, so the three returns after this
    // one allocate nothing.
    if (mIdleScreens.capacity() == mIdleScreens.size()) {
        mIdleScreens.reserve(mIdleScreens.size() + 4);
    }
    mIdleScreens.emplace_back(&screen);
    return true;
}

void GameplayScreenFactory::AddFields(const Map& map, RectTransform& content,
                                      const ColorConfig& colorConfig,
                                      std::vector<FieldView*>& fields) {
    const Coords size = map.size();
    // Each entry starts as null, so a cell without a view leaves a gap and the others keep the
    // index that GetFieldView computes.
    fields.assign(static_cast<std::size_t>(std::max(0, size.x * size.y)), nullptr);
    FieldViewFactory& factory = FieldViewFactory::Instance();
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            const Field* field = map.GetField({x, y});
            if (field == nullptr) {
                continue;
            }
            FieldView* view = nullptr;
            switch (field->type()) {
                case FieldType::Empty:
                    view = factory.CreateEmptyFieldView();
                    break;
                case FieldType::Wall:
                    view = factory.CreateWallFieldView(colorConfig);
                    break;
                case FieldType::Teleport:
                    view = factory.CreateTeleportFieldView(colorConfig);
                    break;
            }
            if (view == nullptr) {
                continue;
            }
            view->setPosition({x, y});
            view->gameObject().SetParent(&content.gameObject());
            if (field->type() == FieldType::Wall) {
                // Walls are drawn beneath every other cell and every block.
                view->gameObject().SetAsFirstSibling();
                // The cast holds because a view for a wall cell comes from CreateWallFieldView.
                static_cast<WallFieldView*>(view)->FitToBoard(map);
            }
            fields[static_cast<std::size_t>(x * size.y + y)] = view;
        }
    }
    const auto& movables = map.movables();
    // This is a second pass because a start cell can be painted only once its view exists. The
    // block's index serves as the fill id.
    for (std::size_t i = 0; i < movables.size(); ++i) {
        const Coords start = movables[i]->position();
        // Checking the index alone would not do: with a height of 4, start (1, -1) gives 3, which
        // is cell (0, 3).
        if (start.x < 0 || start.y < 0 || start.x >= size.x || start.y >= size.y) {
            continue;
        }
        if (FieldView* view = fields[static_cast<std::size_t>(start.x * size.y + start.y)]) {
            view->Fill(Coords::down, colorConfig, static_cast<std::int32_t>(i));
        }
    }
}

void GameplayScreenFactory::AddMovables(const Map& map, RectTransform& content,
                                        const ColorConfig& colorConfig,
                                        std::vector<MovableView*>& views) {
    const auto& movables = map.movables();
    // A block's view sits at the block's own index, with null where none could be made, because
    // OnMovableMoved looks views up by id.
    views.assign(movables.size(), nullptr);
    MovableViewFactory& factory = MovableViewFactory::Instance();
    for (std::size_t i = 0; i < movables.size(); ++i) {
        MovableView* view = factory.CreateMovableView(colorConfig, static_cast<std::int32_t>(i));
        if (view == nullptr) {
            continue;
        }
        view->gameObject().SetParent(&content.gameObject());
        view->Initialize(movables[i]->position());
        views[i] = view;
    }
}

void GameplayScreenFactory::AddTutorial(std::int32_t levelID, GameplayScreen& screen,
                                        const ColorConfig& colorConfig) {
    RectTransform* rectangle = screen.rectTransform();
    // Calling an empty std::function throws, so the provider is tested first.
    if (!mTutorialProvider || rectangle == nullptr) {
        return;
    }
    if (RectTransform* overlay = mTutorialProvider(levelID, colorConfig)) {
        // The overlay hangs from the screen's rectangle rather than the content, so a separate
        // content's shift does not move it. The screen remembers it for ReleaseScreen to remove.
        overlay->gameObject().SetParent(&rectangle->gameObject());
        screen.setTutorialOverlay(overlay);
    }
}

}  // namespace vorlix
