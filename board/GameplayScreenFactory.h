#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "screen/ColorConfig.h"
#include "board/GameplayScreen.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

class FieldView;
class GameObject;
class GameplayModel;
class Map;
class MovableView;

// Builds the board screen of a level from pooled views on a pooled screen: a screen that is
// done with goes back here (inactive, under the factory's object) rather than being
// destroyed, so that a level change with warm pools makes no objects and allocates nothing.
class GameplayScreenFactory : public SingletonBehaviour<GameplayScreenFactory> {
public:
    // The tutorial overlay of a level in its colours, or none; supplied by the screens.
    using TutorialProvider =
        std::function<RectTransform*(std::int32_t levelID, const ColorConfig&)>;

    GameplayScreenFactory() = default;
    // A copy builds from the same template but holds no screens of its own.
    GameplayScreenFactory(const GameplayScreenFactory& other)
        : SingletonBehaviour<GameplayScreenFactory>(other),
          mGameplayScreenTemplate(other.mGameplayScreenTemplate),
          mTutorialProvider(other.mTutorialProvider),
          mLargestBoard(other.mLargestBoard) {}

    void setGameplayScreenTemplate(GameplayScreen* blueprint) {
        mGameplayScreenTemplate = blueprint;
    }
    void setTutorialProvider(TutorialProvider provider) { mTutorialProvider = std::move(provider); }
    // The most cells and blocks a level has: each screen's view lists get room for them the
    // first time it is built, not each time a larger board than before comes.
    void setLargestBoard(std::size_t cells, std::size_t blocks) { mLargestBoard = {cells, blocks}; }

    // A new screen showing the level's start state, at the scene root (or under `parent`);
    // none (logged) without a template.
    GameplayScreen* CreateGameplayScreen(GameplayModel& model, GameObject* parent = nullptr);

    // Takes back a screen this factory made, once its views have gone back to their pools;
    // false (the screen is then destroyed) for a screen of another template or while the
    // factory is going away.
    bool ReleaseScreen(GameplayScreen& screen);
    // Screens waiting to be used again (for tests and diagnostics).
    std::size_t IdleScreenCount() const { return mIdleScreens.size(); }

private:
    GameplayScreen& TakeScreen(const GameplayScreen& blueprint, GameObject* parent);
    void AddFields(const Map& map, RectTransform& content, const ColorConfig& colorConfig,
                   std::vector<FieldView*>& fields);
    void AddMovables(const Map& map, RectTransform& content, const ColorConfig& colorConfig,
                     std::vector<MovableView*>& views);
    void AddTutorial(std::int32_t levelID, GameplayScreen& screen, const ColorConfig& colorConfig);

    Ref<GameplayScreen> mGameplayScreenTemplate;
    TutorialProvider mTutorialProvider;
    std::pair<std::size_t, std::size_t> mLargestBoard{0, 0};
    // The template the idle screens were copied from; they are dropped when it changes.
    const GameplayScreen* mIdleBlueprint = nullptr;
    std::vector<Ref<GameplayScreen>> mIdleScreens;
};

}  // namespace vorlix
