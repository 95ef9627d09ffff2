#include "scenes/GameplayHud.h"

#include <memory>
#include <string>
#include <vector>

#include "consent/ConsentScreen.h"
#include "consent/GDPR.h"

#include "hints/HintsButtonController.h"
#include "hints/HintsMediator.h"
#include "hints/HintsView.h"
#include "platform/engine/Engine.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/text/Font.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/ConsentScene.h"
#include "scenes/GameplayScene.h"
#include "services/AttributionNumbers.h"
#include "ui/LevelButtons.h"
#include "ui/LevelButtonsMediator.h"
#include "ui/Toast.h"
#include "ui/Toggle.h"
#include "ui/UIController.h"
#include "ui/UIMediator.h"

namespace vorlix {

namespace {

// Canvas units; the reference canvas is 1080 wide. Buttons are generous touch targets: a
// thumb covers about 100 units on a phone.
constexpr float CORNER_BUTTON = 150.0f;
constexpr float MENU_BUTTON = 130.0f;
constexpr float MENU_SPACING = 170.0f;  // four buttons between the corner buttons
constexpr float BOTTOM_ROW_Y = 130.0f;  // centre of the bottom row above the screen's edge
constexpr float CORNER_X = 120.0f;      // centre of a corner button from the screen's side
constexpr float SELECTOR_Y = -100.0f;   // centre of the level selector below the top edge
constexpr float SELECTOR_ARROW = 140.0f;
constexpr float SELECTOR_SPACING = 230.0f;
// The hint strip's current arrow: between the selector and the tallest board.
constexpr float HINTS_Y = -232.0f;

// Anchor points on the screen.
constexpr Vector2 BOTTOM_LEFT{0.0f, 0.0f};
constexpr Vector2 BOTTOM_RIGHT{1.0f, 0.0f};
constexpr Vector2 BOTTOM{0.5f, 0.0f};
constexpr Vector2 TOP{0.5f, 1.0f};

GameObject& Layer(GameObject& parent, const std::string& name) {
    GameObject& layer = parent.CreateChild(name);
    layer.AddComponent<RectTransform>().Stretch();
    return layer;
}

// An element of `size` whose centre sits `position` away from the anchor point.
RectTransform& Place(GameObject& object, Vector2 anchor, Vector2 position, float size) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.SetAnchors(anchor, anchor);
    rect.setAnchoredPosition(position);
    rect.setSizeDelta({size, size});
    return rect;
}

Button& IconButton(GameObject& parent, const std::string& name, Sprite sprite, Vector2 anchor,
                   Vector2 position, float size, std::vector<Ref<Graphic>>& colored) {
    GameObject& object = parent.CreateChild(name);
    Place(object, anchor, position, size);
    colored.emplace_back(&object.AddComponent<Image>(sprite));
    return object.AddComponent<Button>();
}

// A toggle in the menu row.
Toggle& IconToggle(GameObject& parent, const std::string& name, Sprite on, Sprite off,
                   Vector2 position, std::vector<Ref<Graphic>>& colored) {
    Button& button = IconButton(parent, name, on, BOTTOM, position, MENU_BUTTON, colored);
    auto& toggle = button.gameObject().AddComponent<Toggle>();
    toggle.setOnImage(on);
    toggle.setOffImage(off);
    return toggle;
}

// Asks the consent question again over the game; one popup at a time. An acceptance starts
// the attribution service the refusal kept off.
void AskConsentAgain(Scene& scene, const std::shared_ptr<Ref<ConsentScreen>>& open) {
    if (*open) {
        return;
    }
    const auto* config = scene.engine().GetSystem<ServiceConfig>();
    ConsentScreen& screen =
        ConsentScene::BuildPopup(scene, config != nullptr ? config->termsUrl : std::string(),
                                 config != nullptr ? config->privacyUrl : std::string(), true);
    *open = &screen;
    Engine* engine = &scene.engine();
    screen.OnGivenConsent.Add([engine](bool accepted) {
        if (accepted) {
            AttributionNumbers::Start(*engine);
        }
    });
}

}  // namespace

GameplayHud::Parts GameplayHud::Build(GameObject& canvas) {
    GameObject& hud = Layer(canvas, OBJECT_NAME);
    auto& hudGroup = hud.AddComponent<CanvasGroup>();
    std::vector<Ref<Graphic>> colored;

    // The menu row: shown and hidden by a tap on the board.
    GameObject& menu = Layer(hud, "Menu");
    auto& menuGroup = menu.AddComponent<CanvasGroup>();
    Toggle& sound = IconToggle(menu, SOUND_TOGGLE, Sprite::SoundOn, Sprite::SoundOff,
                               {-1.5f * MENU_SPACING, BOTTOM_ROW_Y}, colored);
    Toggle& signIn = IconToggle(menu, SIGN_IN_TOGGLE, Sprite::SignIn, Sprite::SignInOff,
                                {-0.5f * MENU_SPACING, BOTTOM_ROW_Y}, colored);
    // Only the sign-in service may say whether the player is signed in.
    signIn.setToggleOnClick(false);
    signIn.setOn(false);
    Button& leaderboard = IconButton(menu, LEADERBOARD_BUTTON, Sprite::Leaderboard, BOTTOM,
                                     {0.5f * MENU_SPACING, BOTTOM_ROW_Y}, MENU_BUTTON, colored);
    Button& privacy = IconButton(menu, PRIVACY_BUTTON, Sprite::Privacy, BOTTOM,
                                 {1.5f * MENU_SPACING, BOTTOM_ROW_Y}, MENU_BUTTON, colored);
    Scene* scene = &canvas.scene();
    auto openConsent = std::make_shared<Ref<ConsentScreen>>();
    privacy.OnClick.Add([scene, openConsent] { AskConsentAgain(*scene, openConsent); });

    // The level selector: "<  #12  >", on its own layer that follows the menu's fade.
    GameObject& selector = Layer(hud, "LevelSelector");
    auto& selectorGroup = selector.AddComponent<CanvasGroup>();
    auto& levelButtons = selector.AddComponent<LevelButtons>();
    selector.AddComponent<LevelButtonsMediator>();
    levelButtons.setLeftBtn(&IconButton(selector, LevelButtons::LEFT_BUTTON_NAME,
                                        Sprite::ChevronLeft, TOP, {-SELECTOR_SPACING, SELECTOR_Y},
                                        SELECTOR_ARROW, colored));
    levelButtons.setRightBtn(&IconButton(selector, LevelButtons::RIGHT_BUTTON_NAME,
                                         Sprite::ChevronRight, TOP, {SELECTOR_SPACING, SELECTOR_Y},
                                         SELECTOR_ARROW, colored));
    GameObject& number = selector.CreateChild("LevelID");
    auto& numberRect = Place(number, TOP, {0.0f, SELECTOR_Y}, SELECTOR_ARROW);
    numberRect.setSizeDelta({2.0f * SELECTOR_SPACING - SELECTOR_ARROW, SELECTOR_ARROW});
    auto& numberText = number.AddComponent<Text>("", 76);
    numberText.setFont(FONT_BOLD);
    numberText.setAlignment(TextAnchor::MiddleCenter);
    numberText.setAutoSize(true);
    numberText.setMinSize(40);
    numberText.setRaycastTarget(false);
    colored.emplace_back(&numberText);
    levelButtons.setLevelIDText(&numberText);

    Button& restart = IconButton(hud, RESTART_BUTTON, Sprite::Restart, BOTTOM_LEFT,
                                 {CORNER_X, BOTTOM_ROW_Y}, CORNER_BUTTON, colored);
    Button& hints = IconButton(hud, HINTS_BUTTON, Sprite::Hints, BOTTOM_RIGHT,
                               {-CORNER_X, BOTTOM_ROW_Y}, CORNER_BUTTON, colored);
    // Its state is the strip's: only its controller switches it.
    auto& hintsToggle = hints.gameObject().AddComponent<Toggle>();
    hintsToggle.setToggleOnClick(false);
    hintsToggle.setOn(false);
    hintsToggle.setOnImage(Sprite::HintsOn);
    hintsToggle.setOffImage(Sprite::Hints);
    auto& hintsController = hints.gameObject().AddComponent<HintsButtonController>();
    hints.OnClick.Add(&hintsController, &HintsButtonController::ToggleHints);

    // The hint strip: the arrow of the next move stands at the strip's origin, the container
    // slides the row under it.
    GameObject& strip = hud.CreateChild("HintsStrip");
    Place(strip, TOP, {0.0f, HINTS_Y}, 0.0f);
    GameObject& row = strip.CreateChild("Container");
    auto& rowRect = row.AddComponent<RectTransform>();
    rowRect.setSizeDelta({0.0f, 0.0f});
    auto& rowGroup = row.AddComponent<CanvasGroup>();
    rowGroup.setAlpha(0.0f);
    auto& hintsView = strip.AddComponent<HintsView>();
    hintsView.setContainer(&rowRect);
    hintsView.setContainerCanvasGroup(&rowGroup);
    hintsView.ReserveArrows(GameplayScene::LARGEST_BOARD_CELLS);
    strip.AddComponent<HintsMediator>();

    // The win icon fills in, then fades out as the share button fades in on the same spot.
    GameObject& winObject = hud.CreateChild("WinIcon");
    Place(winObject, BOTTOM, {0.0f, BOTTOM_ROW_Y}, CORNER_BUTTON + 20.0f);
    auto& winIcon = winObject.AddComponent<Image>(Sprite::Win);
    // Drawn from the left, the check mark is written as it fills.
    winIcon.setFillAmount(0.0f);
    winIcon.setRaycastTarget(false);
    colored.emplace_back(&winIcon);
    Button& share = IconButton(hud, SHARE_BUTTON, Sprite::Share, BOTTOM, {0.0f, BOTTOM_ROW_Y},
                               CORNER_BUTTON, colored);
    // Set on the icon itself: the button links to its graphic only once it is created.
    Image& shareIcon = *share.gameObject().GetComponent<Image>();
    shareIcon.setRendererAlpha(0.0f);
    shareIcon.setRaycastTarget(false);

    // Short messages, above the bottom row, in the HUD's colour on the board's dark.
    GameObject& toastObject = hud.CreateChild("Toast");
    auto& toastRect = Place(toastObject, BOTTOM, {0.0f, BOTTOM_ROW_Y + 200.0f}, 0.0f);
    toastRect.setSizeDelta({940.0f, 170.0f});
    auto& toastGroup = toastObject.AddComponent<CanvasGroup>();
    toastGroup.setAlpha(0.0f);
    toastGroup.setBlocksRaycasts(false);
    toastObject.AddComponent<Image>(Sprite::Cell, Color(0.0f, 0.0f, 0.0f, 0.55f))
        .setRaycastTarget(false);
    GameObject& toastLabel = toastObject.CreateChild("ToastText");
    auto& toastLabelRect = toastLabel.AddComponent<RectTransform>();
    toastLabelRect.Stretch();
    toastLabelRect.setSizeDelta({-60.0f, -30.0f});
    auto& toastText = toastLabel.AddComponent<Text>("", 36);
    toastText.setWrap(true);
    toastText.setAutoSize(true);
    toastText.setMinSize(20);
    toastText.setAlignment(TextAnchor::MiddleCenter);
    toastText.setRaycastTarget(false);
    colored.emplace_back(&toastText);
    auto& toast = toastObject.AddComponent<Toast>();
    toast.setParts(&toastGroup, &toastText);

    auto& view = hud.AddComponent<UIView>();
    view.setUiGroup(&menuGroup);
    view.setLevelBtnsGroup(&selectorGroup);
    view.setLevelButtons(&levelButtons);
    view.setSoundToggle(&sound);
    view.setPlayGamesToggle(&signIn);
    view.setWinIcon(&winIcon);
    view.setShareBtn(&share);
    view.setRestartBtn(&restart);
    view.setHintsBtn(&hints);
    view.setGraphicsToColor(std::move(colored));
    // Hidden until a tap shows it.
    view.setMenuVisible(false);
    menuGroup.setAlpha(0.0f);
    selectorGroup.setAlpha(0.0f);

    hud.AddComponent<UIMediator>();
    auto& controller = hud.AddComponent<UIController>();
    controller.setToast(&toast);
    controller.setSavedCaption(GDPR::Localize("Picture saved:", "SHARE_SAVED"));
    sound.OnToggle.Add(&controller, &UIController::Sound);
    restart.OnClick.Add(&controller, &UIController::Restart);
    signIn.gameObject().GetComponent<Button>()->OnClick.Add(&controller, &UIController::PlayGames);
    leaderboard.OnClick.Add(&controller, &UIController::Leaderboards);
    share.OnClick.Add(&controller, &UIController::Share);

    return {&view, &hudGroup};
}

}  // namespace vorlix
