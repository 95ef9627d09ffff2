#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "consent/SupportedLanguages.h"
#include "services/DataConsent.h"
#include "platform/engine/Component.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transient.h"
#include "platform/text/Font.h"
#include "platform/text/TextAnchor.h"
#include "platform/ui/AnimationPlayer.h"
#include "platform/ui/ParticleEmitter.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix {

class Scene;

// The first-start popup: a title, an explanatory text, the terms and privacy links, accept
// and reject. The answer is stored under "ads-consent" (and "first_boot") and applied to the
// analytics and sign-in (DataConsent), raised on OnGivenConsent and, when it is an
// acceptance, sent as the "Privacy_Accepted" event; then SceneToLoad follows, at
// once on reject and DELAY seconds after accept while the popup's animations play. The
// popup's root outlives the scene change, stays on top and fades out ("Hide") when
// FadeOnScene arrives.
class ConsentScreen final : public Component {
public:
    static constexpr float DELAY = 1.25f;
    static constexpr const char* CONSENT_PREF_KEY = DataConsent::PREF_KEY;
    // Seconds of the disappearing animation before a popup asked again from the game hides.
    static constexpr float REJECT_CLOSE_DELAY = 0.4f;
    static constexpr const char* FIRST_BOOT_PREF_KEY = "first_boot";
    static constexpr const char* CONSENT_EVENT = "Privacy_Accepted";
    static constexpr const char* ACCEPT_PARTICLE = "AcceptParticle";
    static constexpr const char* DISAPPEAR = "ConsentScreenDisappear";
    static constexpr const char* HIDE = "Hide";

    // The popup's parts, from the scene.
    struct Parts {
        Ref<Text> Title, Subtext, Terms, Privacy, Accept, Decline;
        Ref<RectTransform> LineTerms, LinePrivacy, LineDecline;
        Ref<AnimationPlayer> ButtonAnimator, PopupAnimator;
        Ref<ParticleEmitter> AcceptBurst;  // optional: the burst of "AcceptParticle"
        // Optional: the keyboard focus's mark, an inactive sibling drawn behind the controls,
        // and the controls' rectangles in Tab order (terms, privacy, accept, decline).
        Ref<RectTransform> Focus;
        Ref<RectTransform> Focusable[4];
        // Optional: the card, and the scale its exit holds at while the next scene loads.
        Ref<RectTransform> Card;
        float CardPauseScale = 1.0f;
    };
    // While unanswered, the card at its pause scale is made ready (Renderer::Prepare) this
    // many frames in, and again as often as shown, so that it does not age out meanwhile.
    static constexpr int PREPARE_EXIT_AFTER_FRAMES = 30;
    static constexpr int PREPARE_EXIT_EVERY_FRAMES = 60;
    // After an acceptance that loads SceneToLoad, the frame (counted from the answer's) of the
    // card's pause, with nothing new to draw, on which that scene's early work is done.
    static constexpr int PREPARE_NEXT_SCENE_AFTER_FRAMES = 36;
    static constexpr float FOCUS_MARGIN = 14.0f;
    // The script-specific faces of the scene.
    struct Fonts {
        FontId ArabBold = FONT_BOLD, ArabRegular = FONT_REGULAR;
        FontId HindiLight = FONT_REGULAR, HindiRegular = FONT_REGULAR, HindiSemibold = FONT_BOLD;
        FontId KoreanLight = FONT_REGULAR, KoreanBold = FONT_BOLD, KoreanMedium = FONT_REGULAR;
        FontId ThaiLight = FONT_REGULAR, ThaiRegular = FONT_REGULAR, ThaiMedium = FONT_REGULAR;
        FontId ChineseLight = FONT_REGULAR, ChineseRegular = FONT_REGULAR, ChineseBold = FONT_BOLD;
    };

    ConsentScreen(std::string termsLink = {}, std::string privacyLink = {})
        : mTermsAndServiceLink(std::move(termsLink)), mPrivacyPolicyLink(std::move(privacyLink)) {}
    ConsentScreen(const ConsentScreen&) = delete;

    static bool AskedForConsent();
    static bool HasConsent();
    static void setHasConsent(bool consent);

    void setParts(const Parts& parts) { mParts = parts; }
    const Parts& parts() const { return mParts; }
    void setFonts(const Fonts& fonts) { mFonts = fonts; }
    // Empty when the screen is asked again over the game: the answer then closes the popup.
    const std::string& SceneToLoad() const { return mSceneToLoad; }
    void setSceneToLoad(std::string scene) { mSceneToLoad = std::move(scene); }
    // Work the scene to load can have done before it is built (see
    // PREPARE_NEXT_SCENE_AFTER_FRAMES); if the load comes first, the scene does it itself.
    void setPrepareNextScene(std::function<void()> prepare) { mPrepareNextScene = std::move(prepare); }
    const std::string& FadeOnScene() const { return mFadeOnScene; }
    void setFadeOnScene(std::string scene) { mFadeOnScene = std::move(scene); }
    const std::string& TermsAndServiceLink() const { return mTermsAndServiceLink; }
    const std::string& PrivacyPolicyLink() const { return mPrivacyPolicyLink; }
    SupportedLanguages Language() const { return mLanguage; }
    void setLanguage(SupportedLanguages language) { mLanguage = language; }
    // Whether the player has answered on this screen (later presses do nothing).
    bool answered() const { return mAnswered; }
    // The control the keyboard has focused, in Tab order; -1 (none) until Tab is pressed.
    int focused() const { return mFocused; }

    void OnClick_Accept();
    void OnClick_Reject();
    void OnClick_TermsAndService();
    void OnClick_PrivacyPolicy();
    void PlayAnimations();
    void LoadedMainScene(Scene& scene);
    // Destroys the kept popup root.
    void Dispose();
    // Shows the screen in Language (trying layouts).
    void ForceTestLanguage();
    void RefreshText();

    Transient<Event<bool>> OnGivenConsent;

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    // What the scene set, before any language's layout changed it.
    struct SceneLook {
        FontId fonts[6] = {};
        float subtextLineSpacing = 1.0f;
        int subtextMinSize = 10;
        TextAnchor acceptAlignment = TextAnchor::MiddleCenter;
        bool taken = false;
    };

    void SendEvent(bool accepted);
    void Answer(bool accepted);
    void OpenLink(const std::string& url);
    void ApplyLayout(std::string_view language);
    void UpdateUnderlines();
    void HandleKeys();
    void HoldKeys(bool hold);
    void ShowFocus();
    void KeepExitReady();
    void PrepareScene(const Scene& scene);
    Task LoadAfterDelay();
    Task CloseAfter(float seconds);
    void Close();

    Parts mParts;
    Fonts mFonts;
    SceneLook mSceneLook;
    std::string mSceneToLoad = "Gameplay";
    std::string mFadeOnScene = "Gameplay";
    std::string mTermsAndServiceLink;
    std::string mPrivacyPolicyLink;
    std::function<void()> mPrepareNextScene;
    SupportedLanguages mLanguage = SupportedLanguages::en;
    Ref<GameObject> mPopupRoot;
    bool mAnswered = false;
    int mFocused = -1;
    int mFramesShown = 0;
    int mFramesAccepted = -1;  // -1 until an acceptance that loads the next scene
    bool mSubscribed = false;
    bool mHoldsKeys = false;
};

}  // namespace vorlix
