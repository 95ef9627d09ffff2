#include "platform/services/assembly/PlatformServices.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/services/share/ScreenCapture.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/analytics/FileAnalytics.h"
#include "platform/services/games/LocalGameServices.h"
#include "platform/services/games/OnlineGameServices.h"
#include "platform/services/remote/RemoteConfigService.h"
#include "platform/services/share/ShareSheet.h"
#ifdef __EMSCRIPTEN__
#include "platform/backends/web/WebDocumentSource.h"
#include "platform/backends/web/WebFetchTransport.h"
#include "platform/backends/web/WebShareSheet.h"
#else
#include "platform/backends/sdl/SdlShareSheet.h"
#include "platform/services/games/CurlTransport.h"
#include "platform/services/remote/CurlDocumentSource.h"
#endif

namespace vorlix {
namespace {

// An explicit remoteConfigSource wins over the server's address. With both empty, the source is
// still built, with an empty name.
std::unique_ptr<RemoteDocumentSource> DocumentSource(const ServiceConfig& config,
                                                     const std::filesystem::path& dataDir) {
    // The online server serves the remote configuration too, unless another source is named.
    std::string source = config.remoteConfigSource;
    if (source.empty() && !config.servicesUrl.empty()) {
        source = config.servicesUrl;
        // Every trailing slash goes, so that an address written with one, two or none is joined to
        // the path by exactly one.
        while (!source.empty() && source.back() == '/') {
            source.pop_back();
        }
        source += "/v1/config";
    }
#ifdef __EMSCRIPTEN__
    return std::make_unique<WebDocumentSource>(source, dataDir);
#else
    return std::make_unique<CurlDocumentSource>(source, dataDir);
#endif
}

// Headless is tested before the platform, so a scripted run gets the scripted sheet in both
// builds.
std::unique_ptr<ShareSheet> Sheet(bool headless) {
    if (headless) {
        return std::make_unique<ScriptedShareSheet>();
    }
#ifdef __EMSCRIPTEN__
    return std::make_unique<WebShareSheet>();
#else
    return std::make_unique<SdlShareSheet>();
#endif
}

// The name an online account is made with: the system's user name, in the letters the server
// takes (1 to 24); empty leaves it to the server (the page has no user name to give).
std::string PlayerName() {
#ifdef __EMSCRIPTEN__
    return {};
#else
    // The account database comes first; USER is read only when there is no entry or it has no
    // name.
    std::string name;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name) {
        name = entry->pw_name;
    } else if (const char* user = std::getenv("USER")) {
        name = user;
    }
    std::string kept;
    for (const char c : name) {
        // Keeps visible ASCII and drops the rest byte by byte: "Ana María" becomes "AnaMara",
        // since the space and both bytes of the accented letter fail the test. The limit counts
        // kept characters, not those read.
        if (kept.size() < 24 && c > ' ' && c < 0x7F) {
            kept += c;
        }
    }
    return kept;
#endif
}

// The desktop waits for each answer on its worker thread; the page, whose worker is its one
// thread, has the browser's fetch answer between frames.
std::unique_ptr<OnlineTransport> Transport(const std::string& url) {
#ifdef __EMSCRIPTEN__
    return std::make_unique<WebFetchTransport>(url);
#else
    return std::make_unique<CurlTransport>(url);
#endif
}

// Call only with a non-empty servicesUrl. The system belongs to the engine from AddSystem on, and
// the pointer returned is only a view of it.
OnlineGameServices* InstallOnline(Engine& engine, const ServiceConfig& settings,
                                  const ServiceSetup& setup) {
    auto& online = engine.AddSystem(std::make_unique<OnlineGameServices>(
        OnlineGameServices::Settings{settings.servicesUrl, setup.dataDir, PlayerName(),
                                     setup.linkCode},
        Transport(settings.servicesUrl)));
    // A headless run's frames take no real time, so without waiting a script could finish before
    // its requests are answered.
    online.setWaitForRequests(setup.headless);
    online.setAnalyticsConsent(setup.analyticsConsent);
    Log::Info("Online services: " + settings.servicesUrl);
    return &online;
}

}  // namespace

// The length is tested as well because the character search alone would accept an empty code.
bool IsLinkCode(std::string_view code) {
    return code.size() == 8 && code.find_first_not_of("23456789ABCDEFGHJKLMNPQRSTUVWXYZ"
                                                      "abcdefghjklmnpqrstuvwxyz") ==
                                   std::string_view::npos;
}

PlatformServices InstallPlatformServices(Engine& engine, ServiceConfig config, ServiceSetup setup) {
    PlatformServices services;
    // Refers into setup, which lives until the return; the moves out of setup below take other
    // members and leave the folder intact.
    const std::filesystem::path& dataDir = setup.dataDir;
    services.config = &engine.AddSystem(std::make_unique<ServiceConfig>(std::move(config)));
    // Read the configuration through this from here on: the parameter has been moved from.
    const ServiceConfig& settings = *services.config;
    if (setup.player) {
        services.analytics = setup.analytics
                                 ? &engine.AddSystem(std::move(setup.analytics))
                                 : &engine.AddSystem(std::make_unique<FileAnalytics>(dataDir));
        // Both conditions are needed: a test that leaves game services out gets no online ones
        // even when an address is configured.
        const bool online = setup.gameServices && !settings.servicesUrl.empty();
        if (online) {
            services.online = InstallOnline(engine, settings, setup);
        }
        if (!setup.linkCode.empty() && services.online == nullptr) {
            Log::Warning("--link needs the online services (servicesUrl); the code is not used");
        }
        // Local services fill in only when no online system was installed, which keeps games and
        // online from both being set.
        if (setup.gameServices && services.online == nullptr) {
            services.games = &engine.AddSystem(std::make_unique<LocalGameServices>(
                LocalGameServices::Settings{dataDir, settings.CloudPath(dataDir),
                                            settings.signInFails, settings.signInDelaySeconds}));
            services.games->setWaitForWrites(setup.headless);
        }
    }
    std::unique_ptr<RemoteDocumentSource> source =
        setup.remoteSource ? std::move(setup.remoteSource) : DocumentSource(settings, dataDir);
    services.remote = &engine.AddSystem(std::make_unique<RemoteConfigService>(std::move(source)));
    services.capture = &engine.AddSystem(std::make_unique<ScreenCapture>());
    services.shareSheet = &engine.AddSystem(Sheet(setup.headless));
    return services;
}

}  // namespace vorlix
