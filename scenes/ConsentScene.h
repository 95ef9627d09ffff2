#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/text/Font.h"

namespace vorlix {

class ConsentScreen;
class Scene;

// The start-up scene and the "Consent Screen Scene", built in code with their scene data:
// the popup's parts and animations, the gradient's colours, the script faces.
class ConsentScene {
public:
    ConsentScene() = delete;

    // The faces behind the consent screen's script slots (installed Noto faces; where a
    // weight is not installed the nearest one draws).
    static constexpr FontId ARAB_BOLD = StyledFont(FontScript::Arabic, FontWeight::Bold);
    static constexpr FontId ARAB_REGULAR = StyledFont(FontScript::Arabic, FontWeight::Regular);
    static constexpr FontId HINDI_LIGHT = StyledFont(FontScript::Devanagari, FontWeight::Light);
    static constexpr FontId HINDI_REGULAR = StyledFont(FontScript::Devanagari, FontWeight::Regular);
    static constexpr FontId HINDI_SEMIBOLD = StyledFont(FontScript::Devanagari, FontWeight::Semibold);
    static constexpr FontId KOREAN_LIGHT = StyledFont(FontScript::Korean, FontWeight::Light);
    static constexpr FontId KOREAN_BOLD = StyledFont(FontScript::Korean, FontWeight::Bold);
    static constexpr FontId KOREAN_MEDIUM = StyledFont(FontScript::Korean, FontWeight::Medium);
    static constexpr FontId THAI_LIGHT = StyledFont(FontScript::Thai, FontWeight::Light);
    static constexpr FontId THAI_REGULAR = StyledFont(FontScript::Thai, FontWeight::Regular);
    static constexpr FontId THAI_MEDIUM = StyledFont(FontScript::Thai, FontWeight::Medium);
    static constexpr FontId CHINESE_LIGHT = StyledFont(FontScript::Chinese, FontWeight::Light);
    static constexpr FontId CHINESE_REGULAR = StyledFont(FontScript::Chinese, FontWeight::Regular);
    static constexpr FontId CHINESE_BOLD = StyledFont(FontScript::Chinese, FontWeight::Bold);

    static void BuildStartup(Scene& scene);
    // `termsUrl` and `privacyUrl` are the links' addresses.
    static void Build(Scene& scene, const std::string& termsUrl, const std::string& privacyUrl);
    // The popup alone, with its screen. `overGame`: asked again from the game's menu, over
    // the running scene, which it dims and blocks until the answer closes it.
    static ConsentScreen& BuildPopup(Scene& scene, const std::string& termsUrl,
                                     const std::string& privacyUrl, bool overGame);
    static constexpr const char* POPUP_NAME = "Popup";

    // The `consent` part of a headless session's state line: asked, accepted and the
    // language of the consent screen (null until the tables have been read).
    static void WriteState(nlohmann::json& state);
};

}  // namespace vorlix
