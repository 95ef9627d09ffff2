#include "consent/ConsentScreen.h"

#include <cstdlib>
#include <ctime>

#include "consent/LocalizationManager.h"
#include "platform/device/Device.h"
#include "platform/device/Keyboard.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/text/TextCase.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/CanvasGroup.h"
#include "services/DataConsent.h"
#include "services/Numbers.h"

namespace vorlix {

namespace {

PrefsStore* Prefs() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? &engine->prefs() : nullptr;
}

// The local date and time, as the event's "Date".
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

// One language's layout: fonts of Title, Subtext, Terms, Privacy, Accept, Decline (none:
// the scene's), Subtext's line spacing and smallest size (0: the scene's).
struct LanguageLayout {
    const FontId* fonts[6];
    float lineSpacing;
    int minSize;
};

}  // namespace

bool ConsentScreen::AskedForConsent() {
    const PrefsStore* prefs = Prefs();
    return prefs != nullptr && prefs->HasKey(CONSENT_PREF_KEY);
}

bool ConsentScreen::HasConsent() {
    const PrefsStore* prefs = Prefs();
    return prefs != nullptr && prefs->HasKey(CONSENT_PREF_KEY) &&
           prefs->GetInt(CONSENT_PREF_KEY) == 1;
}

void ConsentScreen::setHasConsent(bool consent) {
    if (PrefsStore* prefs = Prefs()) {
        prefs->SetInt(CONSENT_PREF_KEY, consent ? 1 : 0);
    }
}

void ConsentScreen::OnCreated() {
    RefreshText();
    engine().OnSceneLoaded.Add(this, &ConsentScreen::LoadedMainScene);
    mSubscribed = true;
    if (GameObject* root = gameObject().parent()) {
        root->SetParent(nullptr);
        root->setSurvivesSceneLoad(true);
        mPopupRoot = root;
    }
}

void ConsentScreen::OnActivated() {
    // Until it is answered the popup is modal to the keys as to the pointer: arrows must not
    // move the blocks under it.
    if (!mAnswered) {
        HoldKeys(true);
    }
}

void ConsentScreen::OnDeactivated() { HoldKeys(false); }

void ConsentScreen::HoldKeys(bool hold) {
    Keyboard* keyboard = engine().GetSystem<Keyboard>();
    if (keyboard == nullptr || hold == mHoldsKeys) {
        return;
    }
    mHoldsKeys = hold;
    if (hold) {
        keyboard->Hold(this);
    } else {
        keyboard->Release(this);
    }
}

void ConsentScreen::OnDestroyed() {
    HoldKeys(false);
    if (mSubscribed) {
        engine().OnSceneLoaded.Remove(this, &ConsentScreen::LoadedMainScene);
        mSubscribed = false;
    }
}

void ConsentScreen::RefreshText() {
    Text* title = mParts.Title.get();
    Text* subtext = mParts.Subtext.get();
    Text* terms = mParts.Terms.get();
    Text* privacy = mParts.Privacy.get();
    Text* accept = mParts.Accept.get();
    Text* decline = mParts.Decline.get();
    Text* texts[6] = {title, subtext, terms, privacy, accept, decline};
    // Taken once the parts are there (a screen added to a running scene is created first).
    if (!mSceneLook.taken && title != nullptr) {
        for (int i = 0; i < 6; ++i) {
            mSceneLook.fonts[i] = texts[i] != nullptr ? texts[i]->font() : FONT_REGULAR;
        }
        if (subtext != nullptr) {
            mSceneLook.subtextLineSpacing = subtext->lineSpacing();
            mSceneLook.subtextMinSize = subtext->minSize();
        }
        mSceneLook.taken = true;
    }
    const std::string language = LocalizationManager::GetCurrentLanguage();
    if (title) title->setText(LocalizationManager::GetMessage("GDPR_TERMS"));
    if (subtext) subtext->setText(LocalizationManager::GetMessage("GDPR_TITLE2"));
    if (terms) terms->setText(LocalizationManager::GetMessage("GDPR_TERMS"));
    if (privacy) privacy->setText(LocalizationManager::GetMessage("GDPR_POLICY"));
    if (accept) {
        accept->setText(TextCase::Upper(LocalizationManager::GetMessage("GDPR_ACCEPT"), language));
        accept->setAlignment(TextAnchor::MiddleCenter);
    }
    if (decline) decline->setText(LocalizationManager::GetMessage("GDPR_REJECT"));
    ApplyLayout(language);
}

void ConsentScreen::ApplyLayout(std::string_view language) {
    const Fonts& f = mFonts;
    // Korean and Thai: Korean takes the compact setting (its links are short words of wide
    // syllables), Thai the one with room for its long link captions and a smaller smallest
    // size for its long sentences; each in its own script's faces.
    // Arabic: the title bold over a regular body, as in every other script.
    const LanguageLayout ar{{&f.ArabBold, &f.ArabRegular, &f.ArabBold, &f.ArabBold, &f.ArabRegular,
                             &f.ArabBold},
                            1.5f, 0};
    const LanguageLayout hi{{&f.HindiLight, &f.HindiRegular, &f.HindiSemibold, &f.HindiSemibold,
                             &f.HindiLight, &f.HindiSemibold},
                            1.3f, 0};
    const LanguageLayout zh{{&f.ChineseLight, &f.ChineseRegular, &f.ChineseBold, &f.ChineseBold,
                             &f.ChineseLight, &f.ChineseBold},
                            1.5f, 40};
    const LanguageLayout ja{{}, 1.3f, 36};
    const LanguageLayout ko{{&f.KoreanLight, &f.KoreanMedium, &f.KoreanBold, &f.KoreanBold,
                             &f.KoreanLight, &f.KoreanBold},
                            1.5f, 0};
    const LanguageLayout th{{&f.ThaiLight, &f.ThaiRegular, &f.ThaiMedium, &f.ThaiMedium,
                             &f.ThaiLight, &f.ThaiMedium},
                            1.25f, 30};
    const LanguageLayout* layout = language == "ar"   ? &ar
                                   : language == "hi" ? &hi
                                   : language == "zh" ? &zh
                                   : language == "ja" ? &ja
                                   : language == "ko" ? &ko
                                   : language == "th" ? &th
                                                      : nullptr;

    Text* texts[6] = {mParts.Title.get(),   mParts.Subtext.get(), mParts.Terms.get(),
                      mParts.Privacy.get(), mParts.Accept.get(),  mParts.Decline.get()};
    for (int i = 0; i < 6; ++i) {
        if (texts[i] != nullptr) {
            const FontId* font = layout != nullptr ? layout->fonts[i] : nullptr;
            texts[i]->setFont(font != nullptr ? *font : mSceneLook.fonts[i]);
        }
    }
    if (Text* subtext = mParts.Subtext.get()) {
        subtext->setLineSpacing(layout != nullptr ? layout->lineSpacing
                                                  : mSceneLook.subtextLineSpacing);
        subtext->setMinSize(layout != nullptr && layout->minSize > 0 ? layout->minSize
                                                                     : mSceneLook.subtextMinSize);
    }
    UpdateUnderlines();
}

void ConsentScreen::OnFrame() {
    HandleKeys();
    UpdateUnderlines();
    if (!mAnswered) {
        KeepExitReady();
    } else if (mFramesAccepted >= 0 && ++mFramesAccepted == PREPARE_NEXT_SCENE_AFTER_FRAMES &&
               mPrepareNextScene) {
        mPrepareNextScene();
    }
}

void ConsentScreen::KeepExitReady() {
    // At its pause the card holds still, so it is drawn at that exact size: a card's worth of
    // texture that would otherwise be made on that frame of the exit. Made while the player
    // reads instead, on a frame that draws nothing new.
    RectTransform* card = mParts.Card.get();
    const int frame = mFramesShown++;
    if (card == nullptr || mParts.CardPauseScale == 1.0f || frame < PREPARE_EXIT_AFTER_FRAMES ||
        (frame - PREPARE_EXIT_AFTER_FRAMES) % PREPARE_EXIT_EVERY_FRAMES != 0) {
        return;
    }
    auto* draw = engine().GetSystem<CanvasDrawSystem>();
    if (draw == nullptr) {
        return;
    }
    const Vector2 scale = card->localScale();
    card->setLocalScale(mParts.CardPauseScale);
    if (Renderer* renderer = draw->renderer()) {
        renderer->ExpectMotionFromPrepared();  // it shrinks to the pause and on from there
    }
    draw->Prepare(engine(), card->gameObject());
    card->setLocalScale(scale);
}

void ConsentScreen::HandleKeys() {
    Keyboard* keyboard = engine().GetSystem<Keyboard>();
    if (keyboard == nullptr || mAnswered) {
        return;
    }
    const int tabs = keyboard->PressCount(Key::Tab, this);
    const bool confirm = keyboard->WasPressed(Key::Confirm, this);
    if (tabs == 0 && !confirm) {
        return;
    }
    // These presses are the popup's: components that read keys later in the frame miss them.
    keyboard->Consume();
    if (tabs > 0) {
        mFocused = (mFocused + tabs) % 4;
        ShowFocus();
        return;
    }
    switch (mFocused) {
        case 0:
            OnClick_TermsAndService();
            break;
        case 1:
            OnClick_PrivacyPolicy();
            break;
        case 2:
            OnClick_Accept();
            break;
        case 3:
            OnClick_Reject();
            break;
        default:
            break;  // nothing focused: no key answers by default
    }
}

void ConsentScreen::ShowFocus() {
    RectTransform* mark = mParts.Focus.get();
    if (mark == nullptr) {
        return;
    }
    const RectTransform* target =
        mFocused >= 0 && !mAnswered ? mParts.Focusable[mFocused].get() : nullptr;
    mark->gameObject().SetActive(target != nullptr);
    if (target == nullptr) {
        return;
    }
    mark->SetAnchors(target->anchorMin(), target->anchorMax());
    mark->setPivot({0.5f, 0.5f});
    const Rect box = target->rect();
    // The target's centre, as an offset from its anchor point.
    const Vector2 centre{target->anchoredPosition().x + (0.5f - target->pivot().x) * box.width,
                         target->anchoredPosition().y + (0.5f - target->pivot().y) * box.height};
    mark->setAnchoredPosition(centre);
    mark->setSizeDelta({box.width + 2.0f * FOCUS_MARGIN, box.height + 2.0f * FOCUS_MARGIN});
}

void ConsentScreen::UpdateUnderlines() {
    // Along the text as laid out (its last line), in whatever script and size it is drawn.
    const float height = mParts.LineTerms ? mParts.LineTerms->sizeDelta().y : 0.0f;
    const std::pair<Text*, RectTransform*> pairs[3] = {
        {mParts.Terms.get(), mParts.LineTerms.get()},
        {mParts.Privacy.get(), mParts.LinePrivacy.get()},
        {mParts.Decline.get(), mParts.LineDecline.get()}};
    for (const auto& [text, line] : pairs) {
        const auto* rect = text != nullptr ? text->gameObject().GetComponent<RectTransform>()
                                           : nullptr;
        if (line == nullptr || rect == nullptr) {
            continue;
        }
        const TextLayout& layout = text->layout();
        if (layout.lines.empty()) {
            line->setSizeDelta({0.0f, height});
            continue;
        }
        const Canvas* canvas = rect->canvas();
        const float scale = canvas != nullptr && canvas->scaleFactor() > 0.0f
                                ? canvas->scaleFactor()
                                : 1.0f;
        // The line hangs from the bottom of the text's last line (its rectangle is anchored
        // at the bottom centre of the text's, pivot at its top).
        const TextLineInfo& last = layout.lines.back();
        const Rect box = rect->rect();
        const float width = last.width / scale;
        const float centre = (last.x + last.width * 0.5f) / scale - box.width * 0.5f;
        const float top = box.height - (last.y + last.height) / scale;
        line->setSizeDelta({width, height});
        line->setAnchoredPosition({centre, top});
    }
}

void ConsentScreen::Answer(bool accepted) {
    mAnswered = true;
    HoldKeys(false);
    ShowFocus();
    // One answer per screen: the popup lets the pointer through while it goes (over the
    // game, too), keeping its look.
    if (mPopupRoot) {
        if (auto* group = mPopupRoot->GetComponent<CanvasGroup>()) {
            group->setBlocksRaycasts(false);
        }
    }
    // The answer applies before anything else runs: a refusal is not itself reported.
    DataConsent::Answer(engine(), accepted);
    OnGivenConsent.Raise(accepted);
    if (accepted) {
        SendEvent(HasConsent());
    }
}

void ConsentScreen::OnClick_Accept() {
    if (mAnswered) {
        return;
    }
    Answer(true);
    PlayAnimations();
    if (!mSceneToLoad.empty()) {
        mFramesAccepted = 0;
    }
    StartTask(LoadAfterDelay());
    engine().prefs().SetInt(FIRST_BOOT_PREF_KEY, 1);
}

void ConsentScreen::OnClick_Reject() {
    if (mAnswered) {
        return;
    }
    Answer(false);
    if (mParts.PopupAnimator) {
        mParts.PopupAnimator->Play(DISAPPEAR);
    }
    engine().prefs().SetInt(FIRST_BOOT_PREF_KEY, 1);
    if (mSceneToLoad.empty()) {
        StartTask(CloseAfter(REJECT_CLOSE_DELAY));
    } else {
        engine().LoadScene(mSceneToLoad);
    }
}

Task ConsentScreen::LoadAfterDelay() {
    co_await WaitSeconds{DELAY};
    if (mSceneToLoad.empty()) {
        Close();
    } else {
        // At a low frame rate the scene comes before its work was made ahead: it makes that
        // itself, and nothing is made ahead for a scene already there.
        mFramesAccepted = -1;
        engine().LoadScene(mSceneToLoad);
    }
}

Task ConsentScreen::CloseAfter(float seconds) {
    co_await WaitSeconds{seconds};
    Close();
}

void ConsentScreen::Close() {
    if (mParts.PopupAnimator) {
        mParts.PopupAnimator->Play(HIDE);  // the scene disposes of the popup when it ends
    } else {
        Dispose();
    }
}

void ConsentScreen::SendEvent(bool accepted) {
    Numbers::SendAnalyticsEvent(CONSENT_EVENT, {{"Date", Now()}, {"Accepted", accepted}});
}

void ConsentScreen::OpenLink(const std::string& url) {
    if (Device* device = engine().GetSystem<Device>()) {
        device->OpenURL(url);
    }
}

void ConsentScreen::OnClick_TermsAndService() {
    OpenLink(mTermsAndServiceLink);
}

void ConsentScreen::OnClick_PrivacyPolicy() {
    OpenLink(mPrivacyPolicyLink);
}

void ConsentScreen::PlayAnimations() {
    if (mParts.ButtonAnimator) {
        mParts.ButtonAnimator->Play(ACCEPT_PARTICLE);
    }
    if (mParts.AcceptBurst) {
        mParts.AcceptBurst->Play();
    }
    if (mParts.PopupAnimator) {
        mParts.PopupAnimator->Play(DISAPPEAR);
    }
}

void ConsentScreen::LoadedMainScene(Scene& scene) {
    if (scene.name() != mFadeOnScene) {
        return;
    }
    if (mParts.PopupAnimator) {
        mParts.PopupAnimator->Play(HIDE);
    }
    engine().OnSceneLoaded.Remove(this, &ConsentScreen::LoadedMainScene);
    mSubscribed = false;
    PrepareScene(scene);
}

void ConsentScreen::PrepareScene(const Scene& scene) {
    // The next frame already shows the scene under the card, starts its first fold and moves
    // the card: the scene's sprites and texts are made now, on the frame that built it and
    // drew none of it, rather than all on that one.
    auto* draw = engine().GetSystem<CanvasDrawSystem>();
    if (draw == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < scene.rootCount(); ++i) {
        const GameObject& root = scene.root(i);
        if (&root != mPopupRoot.get() && root.GetComponent<Canvas>() != nullptr) {
            draw->Prepare(engine(), root);
        }
    }
}

void ConsentScreen::Dispose() {
    if (mPopupRoot) {
        engine().Destroy(*mPopupRoot);
        // Asked once in a session: its card, texts and the sizes its exit drew at would
        // otherwise stay until they age out.
        if (auto* draw = engine().GetSystem<CanvasDrawSystem>()) {
            draw->ReleaseUnused();
        }
    }
}

void ConsentScreen::ForceTestLanguage() {
    LocalizationManager::ForceLanguage(LanguageName(mLanguage));
    RefreshText();
}

}  // namespace vorlix
