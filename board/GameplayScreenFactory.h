#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "board/ColorConfig.h"
#include "board/GameplayScreen.h"
#include "platform/Ref.h"
#include "platform/SingletonBehaviour.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

class FieldView;
class GameObject;
class GameplayModel;
class Map;
class MovableView;

// Builds the board screen of a level from the screen template and pooled views.
class GameplayScreenFactory : public SingletonBehaviour<GameplayScreenFactory> {
public:
    // The tutorial overlay of a level in its colours, or none; supplied by the screens.
    using TutorialProvider =
        std::function<RectTransform*(std::int32_t levelID, const ColorConfig&)>;

    GameplayScreenFactory() = default;
    GameplayScreenFactory(const GameplayScreenFactory&) = default;

    void setGameplayScreenTemplate(GameplayScreen* blueprint) {
        mGameplayScreenTemplate = blueprint;
    }
    void setTutorialProvider(TutorialProvider provider) { mTutorialProvider = std::move(provider); }

    // A new screen showing the level's start state, at the scene root (or under `parent`);
    // none (logged) without a template.
    GameplayScreen* CreateGameplayScreen(GameplayModel& model, GameObject* parent = nullptr);

private:
    std::vector<FieldView*> AddFields(const Map& map, RectTransform& content,
                                      const ColorConfig& colorConfig);
    std::vector<MovableView*> AddMovables(const Map& map, RectTransform& content,
                                          const ColorConfig& colorConfig);
    void AddTutorial(std::int32_t levelID, RectTransform* rectangle,
                     const ColorConfig& colorConfig);

    Ref<GameplayScreen> mGameplayScreenTemplate;
    TutorialProvider mTutorialProvider;
};

}  // namespace vorlix
