#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/analytics/Analytics.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/services/remote/RemoteDocumentSource.h"

namespace vorlix {

class Engine;
class LocalGameServices;
class OnlineGameServices;
class RemoteConfigService;
class ScreenCapture;
class ShareSheet;

// What a run asks of the services besides their configuration.
struct ServiceSetup {
    // The player's data folder: analytics lines, the leaderboard, the cloud copy's local side.
    std::filesystem::path dataDir;
    // False for the demo, which is not the player: without analytics and game services, its
    // wins stay out of the player's analytics, leaderboard and cloud copy.
    bool player = true;
    // A run without a window: a share shows nothing (the scripted sheet keeps it), and a
    // commit is on disk by the next frame, since a script's frames take no real time.
    bool headless = false;
    // A "Link a device" code: the online services' first sign-in joins its account.
    std::string linkCode;
    // Whether the player agreed to analytics (the online services upload them only then);
    // none: never.
    std::function<bool()> analyticsConsent;

    // Stand-ins for tests and benchmarks; what is left empty is the real one.
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<RemoteDocumentSource> remoteSource;
    // False leaves the game services out (a test of the other services).
    bool gameServices = true;
};

// The services installed, owned by the engine; null where the setup left one out.
struct PlatformServices {
    ServiceConfig* config = nullptr;
    Analytics* analytics = nullptr;
    // The local game services, or (when the configuration names `servicesUrl`) the online
    // ones: one of the two at most.
    LocalGameServices* games = nullptr;
    OnlineGameServices* online = nullptr;
    RemoteConfigService* remote = nullptr;
    ScreenCapture* capture = nullptr;
    ShareSheet* shareSheet = nullptr;
};

// Builds the platform's services from `config` and adds them to `engine`, in the order the
// game's frames expect. The choice between the desktop's implementations (libcurl for remote
// documents, the system viewer as share sheet) and the page's (the browser's fetch and share)
// is made here and nowhere else, by the build: that is why this library stands above the
// backends, and why both mains, the tests and the benchmarks assemble through it.
PlatformServices InstallPlatformServices(Engine& engine, ServiceConfig config, ServiceSetup setup);

// Whether `code` can be a "Link a device" code: 8 of the server's letters and digits (none
// that reads as another: no 0, 1, I, O, i, o). What the mains check a given code with.
bool IsLinkCode(std::string_view code);

}  // namespace vorlix
