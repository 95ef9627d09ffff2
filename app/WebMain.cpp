// vorlix in a browser: the same game as the desktop's window, on the page's canvas, with
// the page's services. The page mounts the persistent folder before main runs.
#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/QuotedText.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/storage/Paths.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/backends/web/WebApplication.h"
#include "platform/backends/web/TakenText.h"
#include "platform/backends/web/WebPageAddress.h"
#include "consent/ConsentScreen.h"
#include "consent/GDPR.h"
#include "scenes/ConsentScene.h"
#include "scenes/GameScenes.h"
#include "scenes/GameState.h"

// The page's ?locale=CODE, or "".
// clang-format off
EM_JS(char*, VorlixPageLocale, (), {
    return Module.vorlixText(new URLSearchParams(window.location.search).get("locale") || "");
});
// Asks the browser to keep the page's storage when it runs short of space.
EM_JS(void, VorlixAskToPersist, (), { Module.vorlixAskToPersist(); });
// Says on the page, where the loading text was, why the game stopped (a browser without WebGL).
EM_JS(void, VorlixShowStopped, (const char* why), { Module.onAbort(UTF8ToString(why)); });
// clang-format on

namespace {

// Where the page keeps things: the persistent folder (IndexedDB), a temporary one, and the
// data package's assets.
constexpr const char* DATA_DIR = "/data";
constexpr const char* CACHE_DIR = "/tmp/vorlix";
constexpr const char* ASSETS_DIR = "/assets";

// The question a ?link asks; the label tables have it in every language.
constexpr const char* JOIN_QUESTION =
    "This link joins this device to the account that made the code {code}: the game here then "
    "plays with that account's progress and scores. Join it?";

// ?link=CODE joins the account of another device, as --link does on a desktop, once the
// player agrees: the address may come from anyone.
std::string PageLinkCode(const vorlix::ServiceConfig& config) {
    const std::string code = vorlix::WebPageAddress::TakeOption("link");
    if (code.empty()) {
        return {};
    }
    if (config.servicesUrl.empty()) {
        vorlix::Log::Warning("?link needs the online services (servicesUrl); the code is not used");
        return {};
    }
    if (!vorlix::IsLinkCode(code)) {
        vorlix::Log::Warning("?link takes the 8-character code that Link a device shows, not " +
                             vorlix::QuotedText(code) + "; it is not used");
        return {};
    }
    // In the player's language: the label tables are read here, before the first scene.
    vorlix::GDPR::Load(vorlix::GameScenes::LabelTables());
    std::string question = vorlix::GDPR::Localize(JOIN_QUESTION, "LINK_JOIN_QUESTION");
    if (const std::size_t at = question.find("{code}"); at != std::string::npos) {
        question.replace(at, std::string_view("{code}").size(), code);
    }
    return vorlix::WebPageAddress::ConfirmJoin(question) ? code : std::string();
}

void InstallServices(vorlix::Engine& engine) {
    const std::filesystem::path dataDir = vorlix::Paths::DataDir();
    vorlix::ServiceConfig config = vorlix::ServiceConfig::Load(ASSETS_DIR, dataDir);
    vorlix::ServiceSetup setup;
    setup.dataDir = dataDir;
    setup.linkCode = PageLinkCode(config);
    setup.analyticsConsent = [] { return vorlix::ConsentScreen::HasConsent(); };
    vorlix::InstallPlatformServices(engine, std::move(config), std::move(setup));
}

}  // namespace

int main() {
    // ?locale=CODE sets the device's locale for this visit, as --locale does on a desktop.
    const std::string locale = vorlix::TakenText(VorlixPageLocale());
    std::string language;
    std::string languageAndRegion;
    if (!locale.empty() && vorlix::Device::ParseLocale(locale, language, languageAndRegion)) {
        setenv("SDL_PREFERRED_LOCALES", languageAndRegion.c_str(), 1);
    }
    // The engine and the application live as long as the page.
    static vorlix::Engine engine;
    std::string error;
    static std::unique_ptr<vorlix::WebApplication> app =
        vorlix::WebApplication::Create(engine, DATA_DIR, error);
    if (!app) {
        std::cerr << "vorlix: the game cannot draw on this page: " << error << '\n';
        VorlixShowStopped(("it cannot draw on this page (" + error + ")").c_str());
        return 1;
    }
    vorlix::Paths::SetDataDir(DATA_DIR);
    vorlix::Paths::SetCacheDir(CACHE_DIR);
    std::filesystem::create_directories(CACHE_DIR);
    engine.OpenPrefs(vorlix::Paths::DataDir());
    // The scenes first: their assets (the label tables) serve the question of a ?link.
    vorlix::GameScenes::Register(engine, ASSETS_DIR);
    InstallServices(engine);
    engine.LoadScene(vorlix::GameScenes::FIRST_SCENE);
    app->AddStateProvider(vorlix::GameState::Provider(engine));
    app->AddStateProvider(&vorlix::ConsentScene::WriteState);
    // Progress is worth keeping from the player's first answer on.
    if (vorlix::ConsentScreen::AskedForConsent()) {
        VorlixAskToPersist();
    } else {
        app->AddFrameHook([asked = false]() mutable {
            if (!asked && vorlix::ConsentScreen::AskedForConsent()) {
                asked = true;
                VorlixAskToPersist();
            }
        });
    }
    app->Start();
    return 0;
}
