// A level change with warm pools: the old board screen gives its views back and a new one is
// built from the pools. Reports view objects made and heap allocations per level change for a
// small and a large board (equal counts mean nothing is allocated per cell).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/common/AllocationCounter.h"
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
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "tests/core/BoardPicture.h"

namespace vorlix {
namespace {

// Copying a CopyCounter adds one to a shared total, and one sits on each cell, wall and block
// template, so the total tells how many view objects were copied from them. Board sets up an
// engine with a canvas, the templates and the factories that use them. The benchmark then
// alternates between two models: the old screen is destroyed, a frame lets that take effect, and
// the factory makes the next screen. Copies and allocations are both read as differences, because
// their totals run on from one benchmark run to the next.
class CopyCounter : public Component {
public:
    CopyCounter() = default;
    CopyCounter(const CopyCounter& other) : Component(other) { ++sCopies; }
    // Only copies count: a counter added to a template goes through the default constructor and
    // leaves the total alone.
    static inline std::int64_t sCopies = 0;
};

struct Board {
    Engine engine;
    // Bound to the engine, so it must stay declared after it: members are built in this order and
    // destroyed in reverse.
    HeadlessRunner runner{engine};
    GameplayScreenFactory* factory = nullptr;

    // Builds what the plain cell and the teleport have in common: a fixed-size root with the view,
    // the animator, the counter and the reusable, and a stretched child that carries the image.
    // The returned reusable is the handle the field factory takes as its template.
    template <typename TView, typename TAnimator, typename TReusable>
    TReusable& CellTemplate(const std::string& name) {
        GameObject& cell = engine.CreateTemplate(name);
        cell.AddComponent<RectTransform>().setSizeDelta({130.0f, 130.0f});
        GameObject& tile = cell.CreateChild("Tile");
        tile.AddComponent<RectTransform>().Stretch();
        Image& tileImage = tile.AddComponent<Image>(Sprite::Cell);
        cell.AddComponent<TView>();
        cell.AddComponent<TAnimator>().setTileImage(&tileImage);
        cell.AddComponent<CopyCounter>();
        return cell.AddComponent<TReusable>();
    }

    Board() {
        engine.AddSystem(std::make_unique<CanvasDrawSystem>()).setOutputSize({1080.0f, 1920.0f});
        GameObject& canvas = engine.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        ColorConfig colors;
        colors.tile1Color = Color::Hex(0xE07A5F);
        colors.tile2Color = Color::Hex(0x3D405B);
        // Both entries hold the same colours, so whichever one is used the picture does not
        // change.
        engine.CreateObject("Colors").AddComponent<ColorConfigManager>().setColorConfigs(
            {colors, colors});

        auto& cell = CellTemplate<EmptyFieldView, EmptyFieldAnimator, EmptyFieldReusable>("Cell");
        auto& teleport =
            CellTemplate<TeleportFieldView, TeleportFieldAnimator, TeleportFieldReusable>("T");
        // The ring exists only on the teleport, so it is added after the shared part is built and
        // before any screen is made from the templates.
        GameObject& ring = teleport.gameObject().CreateChild("Ring");
        teleport.GetComponent<TeleportFieldAnimator>()->setRing(
            &ring.AddComponent<RectTransform>());
        ring.AddComponent<Image>(Sprite::TeleportRing);

        GameObject& wall = engine.CreateTemplate("Wall");
        wall.AddComponent<RectTransform>();
        wall.AddComponent<Image>(Sprite::Block);
        wall.AddComponent<WallFieldView>();
        wall.AddComponent<CopyCounter>();
        auto& wallTemplate = wall.AddComponent<WallFieldReusable>();

        GameObject& block = engine.CreateTemplate("Block");
        block.AddComponent<RectTransform>();
        block.AddComponent<Image>(Sprite::Block);
        block.AddComponent<MovableView>();
        block.AddComponent<MovableAnimator>();
        block.AddComponent<CopyCounter>();
        auto& blockTemplate = block.AddComponent<MovableReusable>();

        GameObject& screen = engine.CreateTemplate("Screen");
        screen.AddComponent<RectTransform>().Stretch();
        screen.AddComponent<CanvasGroup>();
        // The screen template carries no CopyCounter, so a new screen itself does not show up in
        // view_objects_made.
        auto& screenTemplate = screen.AddComponent<GameplayScreen>();
        screenTemplate.setContentTransform(
            &screen.CreateChild("Content").AddComponent<RectTransform>());

        GameObject& factories = engine.CreateObject("Factories");
        auto& fields = factories.AddComponent<FieldViewFactory>();
        fields.setEmptyFieldTemplate(&cell);
        fields.setWallFieldTemplate(&wallTemplate);
        fields.setTeleportFieldTemplate(&teleport);
        factories.AddComponent<MovableViewFactory>().setMovableViewTemplate(&blockTemplate);
        factory = &factories.AddComponent<GameplayScreenFactory>();
        factory->setGameplayScreenTemplate(&screenTemplate);
    }
};

// Draws a height by width picture with the same five marks at any size, so a larger board only
// adds plain cells. For 3 by 4 the rows are "T..", "..W", ".1." and "0.T", which leaves 7 plain
// cells of 12; 8 by 12 leaves 91 of 96. Both sides must be at least 2, or the indexing leaves the
// picture.
std::vector<std::string> Picture(int width, int height) {
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(width, '.'));
    rows[0][0] = 'T';
    rows[1][width - 1] = 'W';
    rows[static_cast<std::size_t>(height - 1)][static_cast<std::size_t>(width - 1)] = 'T';
    rows[static_cast<std::size_t>(height - 1)][0] = '0';
    rows[static_cast<std::size_t>(height - 2)][1] = '1';
    return rows;
}

void BM_LevelChangeWarmPools(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Board board;
    std::shared_ptr<GameplayModel> models[2] = {
        testing::ModelFromPicture(Picture(width, height), 1),
        testing::ModelFromPicture(Picture(width, height), 2)};
    // Warm the pools and the engine's own lists with a few level changes.
    Gameplay::setModel(models[0]);
    GameplayScreen* screen = board.factory->CreateGameplayScreen(*models[0]);
    for (int i = 0; i < 4; ++i) {
        screen->DestroyScreen();
        board.runner.RunFrame();
        Gameplay::setModel(models[(i + 1) % 2]);
        screen = board.factory->CreateGameplayScreen(*models[(i + 1) % 2]);
        board.runner.RunFrame();
    }
    // Taken after the warm-up, so the copies that first filled the pools are left out.
    const std::int64_t copiesBefore = CopyCounter::sCopies;
    std::int64_t allocations = 0;
    std::int64_t changes = 0;
    int next = 0;
    for (auto _ : state) {
        const std::int64_t before = bench::AllocationCount();
        screen->DestroyScreen();
        board.runner.RunFrame();  // the destruction takes effect at the end of a frame
        Gameplay::setModel(models[next]);
        screen = board.factory->CreateGameplayScreen(*models[next]);
        allocations += bench::AllocationCount() - before;
        ++changes;
        next = 1 - next;
        // The new screen's first frame is kept out of the time and of the allocation count, which
        // was closed above. Copies made in it would still show, since sCopies is read only after
        // the loop.
        state.PauseTiming();
        board.runner.RunFrame();
        state.ResumeTiming();
    }
    state.counters["cells"] = width * height;
    // A total for the whole run, unlike the allocations, which are divided by the number of
    // changes.
    state.counters["view_objects_made"] = static_cast<double>(CopyCounter::sCopies - copiesBefore);
    state.counters["allocs_per_change"] =
        static_cast<double>(allocations) / static_cast<double>(changes);
    // The model is set through a static call and not through the board, so it is cleared here
    // rather than left set for the next run.
    Gameplay::setModel(nullptr);
}
// Width, then height: 12, 40 and 96 cells.
BENCHMARK(BM_LevelChangeWarmPools)->Args({3, 4})->Args({5, 8})->Args({8, 12});

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
