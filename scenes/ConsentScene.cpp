/*
 * Builds the consent scenes in code: objects, texts, buttons, animation states and the callbacks
 * that join them. BuildStartup makes a scene with just a camera and the CheckConsent component,
 * Build adds a backdrop and the popup, and BuildPopup serves both the first start and a running
 * game. Creation order matters in it, since later children lie on top and the screen needs
 * pointers to finished controls. After that, clicks call the ConsentScreen, and the end of an
 * animation state stops the burst or disposes of the screen. WriteState puts the answer and the
 * language into JSON.
 */
#include "scenes/ConsentScene.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "consent/BackgroundView.h"
#include "consent/CheckConsent.h"
#include "consent/ConsentScreen.h"
#include "consent/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/AnimationPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleEmitter.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/SFXController.h"

namespace vorlix {

namespace {

constexpr int POPUP_SORTING_ORDER = 100;  // over the gameplay scene's canvas
constexpr float CARD_WIDTH = 940.0f;
constexpr float CARD_HEIGHT = 1580.0f;
constexpr float CONTENT_WIDTH = 820.0f;
// The first start's card shrinks to this as it leaves and holds there until the game loads.
constexpr float CARD_PAUSE_SCALE = 0.92f;

// Takes the bytes as red, green and blue and scales each from 0..255 to 0..1: 0x5B4BDB has red
// 0x5B, which is 91, so about 0.357. Bits above the lower 24 are ignored, and alpha comes
// separately.
Color Hex(std::uint32_t rgb, float alpha = 1.0f) {
    return Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(rgb & 0xFF) / 255.0f, alpha);
}

const Color INK = Hex(0x1E2235);
const Color BODY = Hex(0x474D6B);
const Color ACCENT = Hex(0x5B4BDB);
const Color QUIET = Hex(0x7A7F99);

// A child of the card, hanging from its top edge `top` units down, centred.
RectTransform& FromTop(GameObject& object, float top, Vector2 size) {
    auto& rect = object.AddComponent<RectTransform>();
    // Anchors and pivot both lie on a top edge, so `top` is the distance between the card's top
    // and the element's own, and a taller element grows downward only. The offset is negative
    // because y grows upward.
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.setPivot({0.5f, 1.0f});
    rect.setAnchoredPosition({0.0f, -top});
    rect.setSizeDelta(size);
    return rect;
}

Text& Label(GameObject& object, int size, FontId font, const Color& color,
            TextAnchor alignment = TextAnchor::MiddleCenter) {
    // The text starts empty. A Text is no raycast target by default, so a label on top of a button
    // does not take the button's hits.
    auto& text = object.AddComponent<Text>("", size);
    text.setFont(font);
    text.setColor(color);
    text.setAlignment(alignment);
    return text;
}

// A line under a text, centred below it; the consent screen sets its width.
RectTransform& Underline(GameObject& parent, const Color& color) {
    GameObject& line = parent.CreateChild("Line");
    auto& rect = line.AddComponent<RectTransform>();
    rect.SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    rect.setPivot({0.5f, 1.0f});
    // The line hangs from its own top edge, 2 units above the parent's bottom; being 4 high, it
    // reaches 2 units below it.
    rect.setAnchoredPosition({0.0f, 2.0f});
    rect.setSizeDelta({200.0f, 4.0f});
    // Kept out of hit-testing so that a point on the line goes to the text button it belongs to.
    line.AddComponent<Image>(Sprite::None, color).setRaycastTarget(false);
    return rect;
}

// A text that is its own button, for the links and the decline caption.
Text& TextButton(GameObject& object, int size, FontId font, const Color& color) {
    Text& text = Label(object, size, font, color);
    // Has to be switched on, as the Text constructor turns it off and the hit test would pass over
    // the button.
    text.setRaycastTarget(true);
    text.setAutoSize(true);
    // Long translations may shrink to half the size: 38 goes down to 19 at the least.
    text.setMinSize(size / 2);
    object.AddComponent<Button>();
    return text;
}

// The tracks are taken by value and moved into the state. Callers pass {} for a track that has no
// keys.
AnimationState Keyed(std::string name, AnimationTrack<float> alpha,
                     AnimationTrack<Vector2> scale) {
    AnimationState state;
    state.name = std::move(name);
    state.alpha = std::move(alpha);
    state.scale = std::move(scale);
    return state;
}

}  // namespace

void ConsentScene::BuildStartup(Scene& scene) {
    scene.CreateObject("Main Camera").AddComponent<Camera>().setClearColor(INK);
    scene.CreateObject("CheckConsent").AddComponent<CheckConsent>();
}

void ConsentScene::Build(Scene& scene, const std::string& termsUrl, const std::string& privacyUrl) {
    scene.CreateObject("Main Camera").AddComponent<Camera>().setClearColor(INK);
    scene.CreateObject("LocalizationManager").AddComponent<LocalizationManager>();

    // The backdrop: a gradient on its own canvas, under the popup.
    GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<RectTransform>();
    canvasObject.AddComponent<Canvas>();
    GameObject& background = scene.CreateObject("Background", &canvasObject);
    background.AddComponent<RectTransform>();
    background.AddComponent<Gradient>();
    background.AddComponent<BackgroundView>(Hex(0x6A5AE0), INK);

    // The popup brings its own canvas, so the backdrop is not a parent of the card and does not
    // fade with it.
    BuildPopup(scene, termsUrl, privacyUrl, false);
}

// Builds the popup and returns its screen, already filled and wired. With `overGame` there is a
// shade behind the card, the animation player sits on the root and has only alpha keys, and no
// scene is named to load. Without it the player sits on the card and also scales it, and the
// gameplay scene comes next.
ConsentScreen& ConsentScene::BuildPopup(Scene& scene, const std::string& termsUrl,
                                        const std::string& privacyUrl, bool overGame) {
    // The popup's root, a canvas of its own so that it can stay on top over the next scene.
    GameObject& holder = scene.CreateObject("PopupHolder");
    GameObject& root = holder.CreateChild(POPUP_NAME);
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().setSortingOrder(POPUP_SORTING_ORDER);
    root.AddComponent<CanvasGroup>();
    if (overGame) {
        // The game stays in view, dimmed, and out of reach until the answer.
        GameObject& shade = root.CreateChild("Shade");
        // As the first child it lies behind the card and catches the points that the card does not
        // take.
        shade.AddComponent<RectTransform>().Stretch();
        shade.AddComponent<Image>(Sprite::None, Hex(0x0B0D18, 0.6f)).setRaycastTarget(true);
    }

    GameObject& card = root.CreateChild("Card");
    card.AddComponent<RectTransform>().setSizeDelta({CARD_WIDTH, CARD_HEIGHT});
    // The card is a target too, so a point between its controls stops here and does not reach what
    // lies behind.
    card.AddComponent<Image>(Sprite::Cell, Color::White()).setRaycastTarget(true);
    // A second group besides the root's. GroupStateOf multiplies them, so the card can fade by
    // itself and still follow a fade of the whole popup.
    card.AddComponent<CanvasGroup>();
    // Over the game the whole popup, shade included, fades; on the first start the card
    // shrinks and fades as the answer is given, and the rest fades over the next scene.
    auto& popupAnimator = (overGame ? root : card).AddComponent<AnimationPlayer>();
    if (overGame) {
        // This state ends at alpha 0.8 and HIDE begins there, so the two join without a jump.
        // Change both values together, here and in the other branch.
        popupAnimator.AddState(Keyed(ConsentScreen::DISAPPEAR, {{{0.0f, 1.0f}, {0.4f, 0.8f}}}, {}));
        popupAnimator.AddState(Keyed(ConsentScreen::HIDE, {{{0.0f, 0.8f}, {0.5f, 0.0f}}}, {}));
    } else {
        const Vector2 pause{CARD_PAUSE_SCALE, CARD_PAUSE_SCALE};
        popupAnimator.AddState(Keyed(ConsentScreen::DISAPPEAR, {{{0.0f, 1.0f}, {0.4f, 0.8f}}},
                                     {{{0.0f, {1.0f, 1.0f}}, {0.4f, pause}}}));
        // The scale joins in the same way: the first state stops at `pause`, 0.92, and this one
        // goes on from there to 0.85.
        popupAnimator.AddState(Keyed(ConsentScreen::HIDE, {{{0.0f, 0.8f}, {0.5f, 0.0f}}},
                                     {{{0.0f, pause}, {0.5f, {0.85f, 0.85f}}}}));
    }

    const FontId light = StyledFont(FontScript::Any, FontWeight::Light);
    const FontId regular = StyledFont(FontScript::Any, FontWeight::Regular);
    const FontId bold = StyledFont(FontScript::Any, FontWeight::Bold);

    ConsentScreen::Parts parts;
    // The keyboard focus's mark: behind the control it frames, so made before them.
    GameObject& focus = card.CreateChild("Focus");
    // Only the defaults are set: 100 by 100 in the middle of the card, and inactive. It gets no
    // place or size of its own here.
    parts.Focus = &focus.AddComponent<RectTransform>();
    focus.AddComponent<Image>(Sprite::Cell, Hex(0x5B4BDB, 0.18f)).setRaycastTarget(false);
    focus.SetActive(false);

    GameObject& title = card.CreateChild("Title");
    // The rows are placed by hand from the card's top: the title covers 70 to 180, the body 210 to
    // 1090, the links 1112 to 1192 and 1196 to 1276, accept 1310 to 1440 and decline 1452 to 1536,
    // inside a card of 1580. A taller row means moving those below it.
    FromTop(title, 70.0f, {CONTENT_WIDTH, 110.0f});
    parts.Title = &Label(title, 60, regular, INK);
    parts.Title->setAutoSize(true);
    parts.Title->setMinSize(36);

    GameObject& subtext = card.CreateChild("Subtext");
    FromTop(subtext, 210.0f, {CONTENT_WIDTH, 880.0f});
    Text& body = Label(subtext, 42, light, BODY, TextAnchor::MiddleCenter);
    // The body wraps within its 820 units first, and auto-size then lowers the size from 42 to no
    // less than 24 to fit the height of 880.
    body.setWrap(true);
    body.setAutoSize(true);
    body.setMinSize(24);
    body.setLineSpacing(1.15f);
    parts.Subtext = &body;

    GameObject& terms = card.CreateChild("TermsLink");
    // Tall enough for the scripts with the tallest lines (Arabic) at the links' full size.
    FromTop(terms, 1112.0f, {CONTENT_WIDTH, 80.0f});
    // The hit area is the whole 820 by 80 rectangle and not just the letters, because the hit test
    // checks the frame.
    parts.Terms = &TextButton(terms, 38, bold, ACCENT);
    parts.LineTerms = &Underline(terms, ACCENT);

    GameObject& privacy = card.CreateChild("PrivacyLink");
    FromTop(privacy, 1196.0f, {CONTENT_WIDTH, 80.0f});
    parts.Privacy = &TextButton(privacy, 38, bold, ACCENT);
    parts.LinePrivacy = &Underline(privacy, ACCENT);

    GameObject& accept = card.CreateChild("AcceptButton");
    FromTop(accept, 1310.0f, {640.0f, 130.0f});
    // The image is the raycast target for the button on this object; the caption above it is not
    // one.
    accept.AddComponent<Image>(Sprite::Cell, ACCENT).setRaycastTarget(true);
    accept.AddComponent<Button>();
    auto& buttonAnimator = accept.AddComponent<AnimationPlayer>();
    // The bounce starts and ends at scale 1, so the button is back at its normal size after 0.45
    // and the state can be played again. The caption and the burst are children and scale along.
    buttonAnimator.AddState(Keyed(ConsentScreen::ACCEPT_PARTICLE, {},
                                  {{{0.0f, {1.0f, 1.0f}},
                                    {0.12f, {1.1f, 1.1f}},
                                    {0.3f, {0.96f, 0.96f}},
                                    {0.45f, {1.0f, 1.0f}}}}));
    GameObject& caption = accept.CreateChild("Caption");
    caption.AddComponent<RectTransform>().Stretch();
    parts.Accept = &Label(caption, 48, regular, Color::White());
    parts.Accept->setAutoSize(true);
    parts.Accept->setMinSize(28);
    GameObject& burst = accept.CreateChild("Burst");
    // The default anchors put the burst in the middle of the button, and as the later child it is
    // drawn over the caption.
    burst.AddComponent<RectTransform>().setSizeDelta({40.0f, 40.0f});
    ParticleEmitter::Settings burstSettings;
    burstSettings.maxParticles = 48;
    burstSettings.emissionRate = 240.0f;
    burstSettings.minLifetime = 0.45f;
    burstSettings.maxLifetime = 0.8f;
    burstSettings.minSize = 14.0f;
    burstSettings.maxSize = 30.0f;
    burstSettings.minSpeed = 260.0f;
    burstSettings.maxSpeed = 620.0f;
    burstSettings.drift = {0.0f, 0.0f};
    burstSettings.fadeIn = 0.05f;
    burstSettings.fadeOut = 0.5f;
    burstSettings.playOnActivate = false;
    burstSettings.prewarm = false;
    auto& emitter = burst.AddComponent<ParticleEmitter>(burstSettings);
    emitter.setColor(Hex(0xFFD166));
    parts.AcceptBurst = &emitter;
    parts.ButtonAnimator = &buttonAnimator;

    GameObject& reject = card.CreateChild("RejectButton");
    FromTop(reject, 1452.0f, {640.0f, 84.0f});
    parts.Decline = &TextButton(reject, 38, bold, QUIET);
    parts.LineDecline = &Underline(reject, QUIET);
    parts.PopupAnimator = &popupAnimator;
    // Over the game these two fields keep the defaults of Parts. The pause scale must be the one
    // the card's animation ends on, so both use the same constant.
    if (!overGame) {
        parts.Card = card.GetComponent<RectTransform>();
        parts.CardPauseScale = CARD_PAUSE_SCALE;
    }
    // In order from top to bottom on the card. Each rectangle was added by FromTop, so none of the
    // pointers is null.
    parts.Focusable[0] = terms.GetComponent<RectTransform>();
    parts.Focusable[1] = privacy.GetComponent<RectTransform>();
    parts.Focusable[2] = accept.GetComponent<RectTransform>();
    parts.Focusable[3] = reject.GetComponent<RectTransform>();

    // Made after the controls because its parts point to them, and placed under the root beside
    // the card, so the card's scale does not reach it.
    GameObject& screenObject = root.CreateChild("ConsentScreen");
    auto& screen = screenObject.AddComponent<ConsentScreen>(termsUrl, privacyUrl);
    screen.setParts(parts);
    ConsentScreen::Fonts fonts;
    fonts.ArabBold = ARAB_BOLD;
    fonts.ArabRegular = ARAB_REGULAR;
    fonts.HindiLight = HINDI_LIGHT;
    fonts.HindiRegular = HINDI_REGULAR;
    fonts.HindiSemibold = HINDI_SEMIBOLD;
    fonts.KoreanLight = KOREAN_LIGHT;
    fonts.KoreanBold = KOREAN_BOLD;
    fonts.KoreanMedium = KOREAN_MEDIUM;
    fonts.ThaiLight = THAI_LIGHT;
    fonts.ThaiRegular = THAI_REGULAR;
    fonts.ThaiMedium = THAI_MEDIUM;
    fonts.ChineseLight = CHINESE_LIGHT;
    fonts.ChineseRegular = CHINESE_REGULAR;
    fonts.ChineseBold = CHINESE_BOLD;
    screen.setFonts(fonts);
    // On the first start the scene to load and the scene to fade on are the same, so keep this
    // call and the one to setFadeOnScene in step. Over the game neither names a scene.
    screen.setSceneToLoad(overGame ? std::string() : std::string(CheckConsent::GAMEPLAY_SCENE));
    if (!overGame) {
        // The game's sound effects are synthesised while the card holds still, not on the
        // frame that builds the game under it.
        Engine& engine = scene.engine();
        // `engine` is itself a reference, so the lambda holds on to the engine and not to a local
        // variable, and stays valid after this function returns. The engine has to outlive the
        // callback.
        screen.setPrepareNextScene([&engine] { SFXController::SynthesiseAhead(engine); });
    }
    screen.setFadeOnScene(overGame ? std::string() : std::string(CheckConsent::GAMEPLAY_SCENE));

    // The results of GetComponent are used unchecked: all four objects must have been given their
    // Button by now.
    accept.GetComponent<Button>()->OnClick.Add(&screen, &ConsentScreen::OnClick_Accept);
    reject.GetComponent<Button>()->OnClick.Add(&screen, &ConsentScreen::OnClick_Reject);
    terms.GetComponent<Button>()->OnClick.Add(&screen, &ConsentScreen::OnClick_TermsAndService);
    privacy.GetComponent<Button>()->OnClick.Add(&screen, &ConsentScreen::OnClick_PrivacyPolicy);
    // The burst lasts as long as the button's bounce; the kept popup goes once it has faded out over the next scene.
    Ref<ParticleEmitter> burstRef(&emitter);
    // The state's name is not checked, since this player has just the one state. The Ref is tested
    // because the callback runs later, when the emitter may be gone.
    buttonAnimator.OnStateFinished.Add([burstRef](const std::string&) {
        if (burstRef) {
            burstRef->Stop();
        }
    });
    Ref<ConsentScreen> screenRef(&screen);
    popupAnimator.OnStateFinished.Add([screenRef](const std::string& state) {
        // DISAPPEAR raises the same event when it ends, and the popup still has to play HIDE, so
        // only the latter disposes of the screen.
        if (state == ConsentScreen::HIDE && screenRef) {
            screenRef->Dispose();
        }
    });
    // Built into a running scene, the screen was created before it had its parts.
    screen.RefreshText();
    return screen;
}

void ConsentScene::WriteState(nlohmann::json& state) {
    // Replaces just the "consent" entry and leaves the other keys of `state` as they are.
    state["consent"] = {
        {"asked", ConsentScreen::AskedForConsent()},
        {"accepted", ConsentScreen::HasConsent()},
        {"language", LocalizationManager::initialized && LocalizationManager::userLanguage
                         ? nlohmann::json(*LocalizationManager::userLanguage)
                         : nlohmann::json(nullptr)},
    };
}

}  // namespace vorlix
