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
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

GameplayScreen* GameplayScreenFactory::CreateGameplayScreen(GameplayModel& model,
                                                            GameObject* parent) {
    const GameplayScreen* blueprint = mGameplayScreenTemplate.get();
    if (blueprint == nullptr) {
        Log::Error("GameplayScreenFactory: no gameplay screen template");
        return nullptr;
    }
    GameplayScreen& screen = engine().Instantiate(*blueprint, parent);
    const ColorConfig& colorConfig = ColorConfigManager::Instance().GetColorConfig(model.levelID());
    screen.setColorConfig(colorConfig);

    RectTransform* content = screen.ContentTransform();
    if (content == nullptr) {
        Log::Error("GameplayScreenFactory: the screen has no content rectangle; using its own");
        content = screen.rectTransform();
    }
    const Map& map = model.map();
    if (content != nullptr) {
        std::vector<FieldView*> fields = AddFields(map, *content, colorConfig);
        std::vector<MovableView*> movables = AddMovables(map, *content, colorConfig);
        screen.Initialize(map.size(), std::move(fields), std::move(movables));
        content->setAnchoredPosition((map.size() - Coords::one) * -65.0f);
    } else {
        Log::Error("GameplayScreenFactory: the screen has no rectangle; the board is empty");
        screen.Initialize(Coords::zero, {}, {});
    }
    AddTutorial(model.levelID(), screen.rectTransform(), colorConfig);
    return &screen;
}

std::vector<FieldView*> GameplayScreenFactory::AddFields(const Map& map, RectTransform& content,
                                                         const ColorConfig& colorConfig) {
    const Coords size = map.size();
    std::vector<FieldView*> fields(static_cast<std::size_t>(std::max(0, size.x * size.y)), nullptr);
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
                static_cast<WallFieldView*>(view)->FitToBoard(size);
            }
            fields[static_cast<std::size_t>(x * size.y + y)] = view;
        }
    }
    const auto& movables = map.movables();
    for (std::size_t i = 0; i < movables.size(); ++i) {
        const Coords start = movables[i]->position();
        if (start.x < 0 || start.y < 0 || start.x >= size.x || start.y >= size.y) {
            continue;
        }
        if (FieldView* view = fields[static_cast<std::size_t>(start.x * size.y + start.y)]) {
            view->Fill(Coords::down, colorConfig, static_cast<std::int32_t>(i));
        }
    }
    return fields;
}

std::vector<MovableView*> GameplayScreenFactory::AddMovables(const Map& map, RectTransform& content,
                                                             const ColorConfig& colorConfig) {
    const auto& movables = map.movables();
    std::vector<MovableView*> views(movables.size(), nullptr);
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
    return views;
}

void GameplayScreenFactory::AddTutorial(std::int32_t levelID, RectTransform* rectangle,
                                        const ColorConfig& colorConfig) {
    if (!mTutorialProvider || rectangle == nullptr) {
        return;
    }
    if (RectTransform* overlay = mTutorialProvider(levelID, colorConfig)) {
        overlay->gameObject().SetParent(&rectangle->gameObject());
    }
}

}  // namespace vorlix
