#include "scenes/GameplayScene.h"

#include <cstdint>
#include <string>
#include <utility>

#include "board/Background.h"
#include "board/ColorConfigManager.h"
#include "board/EmptyFieldAnimator.h"
#include "board/EmptyFieldPool.h"
#include "board/EmptyFieldReusable.h"
#include "board/EmptyFieldView.h"
#include "board/FieldViewFactory.h"
#include "board/GameplayScreen.h"
#include "board/GameplayScreenFactory.h"
#include "board/MovableAnimator.h"
#include "board/MovablePool.h"
#include "board/MovableReusable.h"
#include "board/MovableView.h"
#include "board/MovableViewFactory.h"
#include "board/TeleportFieldAnimator.h"
#include "board/TeleportFieldPool.h"
#include "board/TeleportFieldReusable.h"
#include "board/TeleportFieldView.h"
#include "board/ViewConfig.h"
#include "board/WallFieldPool.h"
#include "board/WallFieldReusable.h"
#include "board/WallFieldView.h"
#include "consent/DynamicText.h"
#include "consent/GDPR.h"
#include "flow/CustomLevelGenerator.h"
#include "flow/GameflowController.h"
#include "flow/PlayerPrefsService.h"
#include "hints/HintPool.h"
#include "hints/HintReusable.h"
#include "hints/HintView.h"
#include "hints/HintViewFactory.h"
#include "hints/HintsModel.h"
#include "input/BackButtonHandler.h"
#include "input/InputSurface.h"
#include "platform/services/games/GameServices.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleEmitter.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/GameScenes.h"
#include "scenes/GameplayHud.h"
#include "analytics/AnalyticsMediator.h"
#include "services/AnalyticsService.h"
#include "services/AttributionNumbers.h"
#include "services/AudioSource.h"
#include "services/RemoteConfigController.h"
#include "services/SFXController.h"
#include "services/SaveGameMediator.h"
#include "services/SaveGameService.h"
#include "services/ShareService.h"
#include "services/SocialMediator.h"
#include "services/SocialService.h"
#include "services/SoundController.h"
#include "services/WinProofMediator.h"
#include "ui/Fold.h"
#include "ui/FramerateController.h"
#include "ui/Particles.h"
#include "ui/ScreenAnimator.h"
#include "ui/ScreenContainer.h"
#include "ui/ScreenContainerMediator.h"
#include "ui/ScreenOrientationHandler.h"
#include "ui/TutorialView.h"
#include "ui/TutorialViewFactory.h"

namespace vorlix {

namespace {

// A text of the label tables in the player's language; `english` stands when the tables lack it.
std::string Label(const char* english, const char* id) {
    return GDPR::Localize(english, id);
}

constexpr float TILE = ViewConfig::TILE_SIZE;
constexpr float HINT_SIZE = 90.0f;

Color Hex(std::uint32_t rgb) {
    return Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(rgb & 0xFF) / 255.0f);
}

ColorConfig ColorSet(std::uint32_t background, std::uint32_t board, std::uint32_t tile1,
                     std::uint32_t tile2, std::uint32_t ui, std::uint32_t transition) {
    ColorConfig colors;
    colors.backgroundColor = Hex(background);
    colors.boardBackgroundColor = Hex(board);
    colors.tile1Color = Hex(tile1);
    colors.tile2Color = Hex(tile2);
    colors.uiColor = Hex(ui);
    colors.screenAnimationColor = Hex(transition);
    return colors;
}

RectTransform& Stretched(GameObject& object) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.Stretch();
    return rect;
}

// A cell view: a square with a tile image inside that the fill animation grows.
template <typename TView, typename TAnimator, typename TReusable>
TReusable& CellTemplate(Scene& scene, const std::string& name) {
    GameObject& cell = scene.CreateTemplate(name);
    cell.AddComponent<RectTransform>().setSizeDelta({TILE, TILE});
    GameObject& tile = cell.CreateChild("Tile");
    tile.AddComponent<RectTransform>().Stretch();
    Image& tileImage = tile.AddComponent<Image>(Sprite::Cell);
    tileImage.setFillAmount(0.0f);
    tileImage.setRaycastTarget(false);
    cell.AddComponent<TView>();
    cell.AddComponent<TAnimator>().setTileImage(&tileImage);
    return cell.AddComponent<TReusable>();
}

struct Templates {
    EmptyFieldReusable* cell = nullptr;
    TeleportFieldReusable* teleport = nullptr;
    WallFieldReusable* wall = nullptr;
    MovableReusable* block = nullptr;
    GameplayScreen* screen = nullptr;
    HintReusable* hint = nullptr;
};

Templates BuildTemplates(Scene& scene) {
    Templates templates;
    templates.cell =
        &CellTemplate<EmptyFieldView, EmptyFieldAnimator, EmptyFieldReusable>(scene, "Cell");

    // A teleport is a cell with a ring above its tile; the ring's pulse tells the pair apart
    // from plain cells at a glance.
    templates.teleport =
        &CellTemplate<TeleportFieldView, TeleportFieldAnimator, TeleportFieldReusable>(scene,
                                                                                       "Teleport");
    GameObject& teleport = templates.teleport->gameObject();
    // A dark core in the page's colour under the ring makes it read as a hole to jump through.
    GameObject& core = teleport.CreateChild("Core");
    core.AddComponent<RectTransform>().setSizeDelta({TILE * 0.75f, TILE * 0.75f});
    Image& coreImage = core.AddComponent<Image>(Sprite::Particle);
    coreImage.setRaycastTarget(false);
    teleport.GetComponent<TeleportFieldView>()->setFrontImages({Ref<Image>(&coreImage)});
    GameObject& ring = teleport.CreateChild("Ring");
    auto& ringRect = ring.AddComponent<RectTransform>();
    ringRect.setSizeDelta({TILE * 0.8f, TILE * 0.8f});
    ring.AddComponent<Image>(Sprite::TeleportRing).setRaycastTarget(false);
    teleport.GetComponent<TeleportFieldAnimator>()->setRing(&ringRect);

    // A wall is a hole in the board in the page's colour, so it never reads as a cell.
    GameObject& wall = scene.CreateTemplate("Wall");
    wall.AddComponent<RectTransform>().setSizeDelta({TILE, TILE});
    wall.AddComponent<Image>(Sprite::Cell).setRaycastTarget(false);
    wall.AddComponent<WallFieldView>().AddJoins();
    templates.wall = &wall.AddComponent<WallFieldReusable>();

    GameObject& block = scene.CreateTemplate("Block");
    block.AddComponent<RectTransform>().setSizeDelta({TILE * 0.82f, TILE * 0.82f});
    block.AddComponent<Image>(Sprite::Block).setRaycastTarget(false);
    block.AddComponent<MovableView>();
    block.AddComponent<MovableAnimator>();
    templates.block = &block.AddComponent<MovableReusable>();

    GameObject& screen = scene.CreateTemplate("GameplayScreen");
    Stretched(screen);
    screen.AddComponent<CanvasGroup>();
    templates.screen = &screen.AddComponent<GameplayScreen>();
    // The factory centres the content in its parent; the parent scales it about the middle.
    GameObject& board = screen.CreateChild("Board");
    board.AddComponent<RectTransform>().setLocalScale(GameplayScene::BOARD_SCALE);
    GameObject& content = board.CreateChild("Content");
    templates.screen->setContentTransform(&content.AddComponent<RectTransform>());

    // A hint arrow; the strip stands them one arrow width apart.
    GameObject& hint = scene.CreateTemplate("Hint");
    hint.AddComponent<RectTransform>().setSizeDelta({HINT_SIZE, HINT_SIZE});
    hint.AddComponent<Image>(Sprite::Arrow).setRaycastTarget(false);
    hint.AddComponent<HintView>();
    templates.hint = &hint.AddComponent<HintReusable>();
    return templates;
}

// The overlay of a level that introduces a rule: one short line above the board, its text
// from the label table.
TutorialView& TutorialTemplate(Scene& scene, const std::string& name, const char* textId,
                               const char* text) {
    GameObject& overlay = scene.CreateTemplate(name);
    auto& rect = overlay.AddComponent<RectTransform>();
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.setPivot({0.5f, 1.0f});
    rect.setAnchoredPosition({0.0f, -300.0f});  // below the HUD's level selector
    rect.setSizeDelta({900.0f, 200.0f});
    auto& label = overlay.AddComponent<Text>(text, 56);
    label.setFont(FONT_BOLD);
    label.setAlignment(TextAnchor::MiddleCenter);
    label.setWrap(true);
    label.setBalance(true);
    label.setAutoSize(true);
    label.setMinSize(32);
    overlay.AddComponent<DynamicText>(textId);
    return overlay.AddComponent<TutorialView>();
}

// Every pool ends up with what the largest boards need, two at once, so that no level change
// ever makes a view. What the first board is likely to need is made with the scene; the rest
// follows a few copies a frame. Every cell of a board is an empty cell or a wall at most
// (teleports aside), and the old level's arrows are still out while the new one's are taken.
void Prewarm(Scene& scene, const Templates& templates) {
    const auto entry = [](Reusable* blueprint, int now, int inAll) {
        return PrewarmData{Ref<Reusable>(blueprint), now, inAll - now};
    };
    constexpr int BOARDS = GameplayScene::BOARDS_AT_ONCE;
    constexpr int CELLS = GameplayScene::LARGEST_BOARD_CELLS;
    scene.CreateObject("EmptyFieldPool")
        .AddComponent<EmptyFieldPool>()
        .setPrewarmList({entry(templates.cell, CELLS, BOARDS * CELLS)});
    scene.CreateObject("WallFieldPool")
        .AddComponent<WallFieldPool>()
        .setPrewarmList({entry(templates.wall, CELLS / 4, BOARDS * CELLS)});
    scene.CreateObject("TeleportFieldPool")
        .AddComponent<TeleportFieldPool>()
        .setPrewarmList({entry(templates.teleport, GameplayScene::MOST_TELEPORTS,
                               BOARDS * GameplayScene::MOST_TELEPORTS)});
    scene.CreateObject("MovablePool")
        .AddComponent<MovablePool>()
        .setPrewarmList({entry(templates.block, GameplayScene::MOST_BLOCKS,
                               BOARDS * GameplayScene::MOST_BLOCKS)});
    scene.CreateObject("HintPool")
        .AddComponent<HintPool>()
        .setPrewarmList({entry(templates.hint, CELLS, BOARDS * CELLS)});
}

}  // namespace

std::vector<ColorConfig> GameplayScene::ColorSets() {
    return {
        // background, board, tile 1, tile 2, UI, transition
        ColorSet(0x1E2235, 0x2C3252, 0xFF7A59, 0xFFD166, 0xF2F2F7, 0xFF7A59),  // dusk
        ColorSet(0x0F2E2E, 0x174545, 0x4FD1C5, 0xF6AD55, 0xE6FFFA, 0x4FD1C5),  // lagoon
        ColorSet(0x2B1A33, 0x3D2649, 0xE85D9E, 0x7BDFF2, 0xFCE7F3, 0xE85D9E),  // berry
        ColorSet(0x172619, 0x233A27, 0x8BD17C, 0xF4E285, 0xEEF7EC, 0x8BD17C),  // forest
        ColorSet(0x0D1B2A, 0x1B2A40, 0x48CAE4, 0xFF9F1C, 0xE0FBFC, 0x48CAE4),  // deep sea
        ColorSet(0x2A1616, 0x3E2020, 0xFF595E, 0x8AC926, 0xFFF1E6, 0xFF595E),  // ember
    };
}

void GameplayScene::Build(Scene& scene, const BakeLevelData& bakedSeeds) {
    // The label tables, read first: the texts handed to components below come from them.
    const std::vector<GDPR::Language> labelTables = GameScenes::LabelTables();
    GDPR::Load(labelTables);

    // The game's logic.
    scene.CreateObject("PlayerPrefsService").AddComponent<PlayerPrefsService>();
    scene.CreateObject("LevelGenerator").AddComponent<CustomLevelGenerator>().setData(bakedSeeds);
    // Before the flow controller: they start first, so the start is reported before the first
    // level and the first level's request activates the fetched configuration.
    GameObject& analytics = scene.CreateObject("AnalyticsService");
    analytics.AddComponent<AnalyticsService>();
    analytics.AddComponent<AnalyticsMediator>();
    scene.CreateObject("RemoteConfigController").AddComponent<RemoteConfigController>();
    scene.CreateObject("GameflowController").AddComponent<GameflowController>();
    // Sign-in, the leaderboard and the cloud copy, before the progress step that uses them.
    scene.CreateObject("SocialService").AddComponent<SocialService>();
    scene.CreateObject("SocialMediator").AddComponent<SocialMediator>().setAlertTexts(
        {Label(SocialMediator::ALERT_TITLE, "SIGNIN_FAILED_TITLE"),
         Label(SocialMediator::ALERT_MESSAGE, "SIGNIN_FAILED_MESSAGE"),
         Label(SocialMediator::ALERT_BUTTON, "SIGNIN_FAILED_BUTTON")});
    if (auto* services = scene.engine().GetSystem<GameServices>()) {
        LeaderboardTexts texts;
        texts.title = Label(texts.title.c_str(), "LEADERBOARD_TITLE");
        texts.bestCaption = Label(texts.bestCaption.c_str(), "LEADERBOARD_BEST");
        texts.chart = Label(texts.chart.c_str(), "LEADERBOARD_CHART");
        texts.empty = Label(texts.empty.c_str(), "LEADERBOARD_EMPTY");
        texts.dateFormat = Label(texts.dateFormat.c_str(), "LEADERBOARD_DATE");
        services->SetLeaderboardTexts(texts);
    }
    scene.CreateObject("SaveGameService").AddComponent<SaveGameService>();
    scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
    scene.CreateObject("WinProofMediator").AddComponent<WinProofMediator>();
    scene.CreateObject("HintsModel").AddComponent<HintsModel>();
    scene.CreateObject("FramerateController").AddComponent<FramerateController>();
    // The label tables for the translated labels; its panel is never shown in this scene.
    scene.CreateObject("Labels").AddComponent<GDPR>().setLanguages(labelTables);

    // The board's views: colours, templates, factories and warm pools.
    const Templates templates = BuildTemplates(scene);
    GameObject& factories = scene.CreateObject("Factories");
    factories.AddComponent<ColorConfigManager>().setColorConfigs(ColorSets());
    auto& fieldFactory = factories.AddComponent<FieldViewFactory>();
    fieldFactory.setEmptyFieldTemplate(templates.cell);
    fieldFactory.setWallFieldTemplate(templates.wall);
    fieldFactory.setTeleportFieldTemplate(templates.teleport);
    factories.AddComponent<MovableViewFactory>().setMovableViewTemplate(templates.block);
    factories.AddComponent<HintViewFactory>().setHintViewTemplate(templates.hint);
    auto& screenFactory = factories.AddComponent<GameplayScreenFactory>();
    screenFactory.setGameplayScreenTemplate(templates.screen);
    screenFactory.setTutorialProvider(&TutorialViewFactory::CreateTutorialRect);
    screenFactory.setLargestBoard(LARGEST_BOARD_CELLS, MOST_BLOCKS);
    factories.AddComponent<TutorialViewFactory>().setTutorials({
        {1, Ref<TutorialView>(&TutorialTemplate(scene, "Tutorial1", "TUTORIAL_1",
                                                "Swipe to move the block. Paint every cell!"))},
        {2, Ref<TutorialView>(&TutorialTemplate(scene, "Tutorial2", "TUTORIAL_2",
                                                "Walls stop you. Plan your path around them."))},
        {5, Ref<TutorialView>(&TutorialTemplate(scene, "Tutorial5", "TUTORIAL_5",
                                                "Two blocks! Every swipe moves both."))},
        {7, Ref<TutorialView>(&TutorialTemplate(scene, "Tutorial7", "TUTORIAL_7",
                                                "Step on a ring to jump to its twin."))},
    });
    Prewarm(scene, templates);

    // The screen, back to front: backdrop, particles, the board screens, the input surface,
    // the HUD, the fold the transition grows over them all.
    // Until the first board has folded in, the page shows the first colour set's background.
    scene.CreateObject("Main Camera")
        .AddComponent<Camera>()
        .setClearColor(ColorSets().front().backgroundColor);
    GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<RectTransform>();
    canvasObject.AddComponent<Canvas>();

    GameObject& backdrop = scene.CreateObject("Backdrop", &canvasObject);
    // Scaled like the board screens' content, so that it lies exactly under the cells.
    backdrop.AddComponent<RectTransform>().setLocalScale(BOARD_SCALE);
    backdrop.AddComponent<Image>(Sprite::Cell).setRaycastTarget(false);
    auto& background = backdrop.AddComponent<Background>();

    GameObject& particlesObject = scene.CreateObject("Particles", &canvasObject);
    Stretched(particlesObject);
    particlesObject.AddComponent<ParticleEmitter>();
    auto& particles = particlesObject.AddComponent<Particles>();

    GameObject& screens = scene.CreateObject("Screens", &canvasObject);
    auto& screensRect = Stretched(screens);

    const InputSurface::Parts input = InputSurface::Create(canvasObject);
    if (auto* handler = input.object->GetComponent<BackButtonHandler>()) {
        handler->setTexts({Label(BackButtonHandler::TITLE, "EXIT_TITLE"),
                           Label(BackButtonHandler::MESSAGE, "EXIT_MESSAGE"),
                           Label(BackButtonHandler::YES, "EXIT_YES"),
                           Label(BackButtonHandler::NO, "EXIT_NO")});
    }
    const GameplayHud::Parts hud = GameplayHud::Build(canvasObject);

    // The fold: a diamond (a square turned 45 degrees) with a smaller one inside, grown from
    // the centre until it covers the screen.
    GameObject& foldObject = scene.CreateObject("Fold", &canvasObject);
    auto& foldRect = foldObject.AddComponent<RectTransform>();
    foldRect.setSizeDelta({340.0f, 340.0f});
    foldRect.setRotation(45.0f);
    auto& fold = foldObject.AddComponent<Fold>();
    GameObject& oldHalf = foldObject.CreateChild("OldHalf");
    Stretched(oldHalf);
    Image& oldImage = oldHalf.AddComponent<Image>();
    oldImage.setRaycastTarget(false);
    fold.setOldHalf(&oldImage);
    GameObject& newHalf = foldObject.CreateChild("NewHalf");
    newHalf.AddComponent<RectTransform>().setSizeDelta({240.0f, 240.0f});
    Image& newImage = newHalf.AddComponent<Image>();
    newImage.setRaycastTarget(false);
    fold.setNewHalf(&newImage);
    foldObject.SetActive(false);

    GameObject& container = scene.CreateObject("ScreenContainer", &canvasObject);
    Stretched(container);
    auto& animator = container.AddComponent<ScreenAnimator>();
    animator.setCanvases({Ref<CanvasGroup>(hud.group)});
    animator.setParticles(&particles);
    animator.setBackground(&background);
    animator.setFold(&fold);
    container.AddComponent<ScreenContainer>().setContainerTransform(&screensRect);
    container.AddComponent<ScreenContainerMediator>();

    // Sound: four synthesised clips and the player's on/off choice.
    GameObject& sound = scene.CreateObject("Sound");
    sound.AddComponent<AudioSource>();
    sound.AddComponent<SFXController>().UseSynthesisedClips();
    sound.AddComponent<SoundController>();

    scene.CreateObject("ScreenOrientationHandler").AddComponent<ScreenOrientationHandler>();

    scene.CreateObject("ShareService").AddComponent<ShareService>().setTexts(
        Label("Play Vorlix!", "SHARE_SUBJECT"), Label("Link:", "SHARE_LINK"));
    AttributionNumbers::Start(scene.engine());
}

}  // namespace vorlix
