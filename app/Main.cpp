#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Direction.h"
#include "platform/storage/DataDirLock.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineSystem.h"
#include "platform/storage/Paths.h"
#include "platform/base/Log.h"
#include "platform/base/QuotedText.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/sdl/SdlApplication.h"
#include "platform/backends/sdl/SdlDevice.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/text/FontFinder.h"
#include "consent/ConsentScreen.h"
#include "scenes/ConsentScene.h"
#include "scenes/GameScenes.h"
#include "scenes/GameState.h"
#include "scenes/MoveScriptDriver.h"

namespace {

constexpr int USAGE_ERROR = 2;
constexpr int FAILURE = 1;
constexpr int DEMO_LEVELS = 5;
struct Options {
    bool headless = false;
    bool demo = false;
    std::string script;
    std::vector<vorlix::Coords> moves;
    std::optional<int> frames;
    double fixedElapsed = vorlix::HeadlessRunner::DEFAULT_FIXED_ELAPSED;
    int width = 540;
    int height = 960;
    std::filesystem::path dataDir;
    std::filesystem::path cacheDir;
    std::filesystem::path assetsDir;
    std::string linkCode;
    // The device's locale as --locale gave it: the language, and the language with the region.
    std::string localeLanguage;
    std::string locale;
    // Taken from the environment at start, so that no program the game starts inherits it.
    std::string environmentSecret;
};

int Fail(const std::string& message) {
    std::cerr << "vorlix: " << message << "\n(vorlix --help lists the options)\n";
    return USAGE_ERROR;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// At least one move; an empty list (or an empty item) would play nothing, silently.
std::optional<std::vector<vorlix::Coords>> ParseMoves(std::string_view text) {
    std::vector<vorlix::Coords> moves;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::optional<vorlix::Coords> move = vorlix::ParseDirection(text.substr(0, comma));
        if (!move) {
            return std::nullopt;
        }
        moves.push_back(*move);
        if (comma == std::string_view::npos) {
            return moves;
        }
        text = text.substr(comma + 1);
    }
}

// The environment's choice, else the installed game's, else the source tree's (a build run
// where it was built).
std::filesystem::path DefaultAssetsDir() {
    if (const char* fromEnvironment = std::getenv("VORLIX_ASSETS_DIR")) {
        return fromEnvironment;
    }
    if (std::filesystem::path installed = vorlix::Paths::InstalledAssetsDir(); !installed.empty()) {
        return installed;
    }
    return VORLIX_SOURCE_ASSETS_DIR;
}

// A folder option given as "" would fall back to the player's own folder; a script that is a
// folder (or a pipe) would run nothing (or block).
std::optional<std::string> CheckPaths(int argc, char** argv, const Options& options) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--data-dir" || arg == "--cache-dir" || arg == "--assets-dir" ||
             arg == "--script") &&
            argv[i + 1][0] == '\0') {
            return std::string(arg) + " needs a name, not an empty one";
        }
    }
    std::error_code error;
    const auto status = std::filesystem::status(options.script, error);
    if (!options.script.empty() && std::filesystem::exists(status) &&
        !std::filesystem::is_regular_file(status)) {
        return "the script " + vorlix::QuotedText(options.script, 200) + " is not a regular file";
    }
    return std::nullopt;
}

// An error message, or nothing when the arguments were read into `options`.
std::optional<std::string> ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const auto value = [&] { return std::string_view(argv[++i]); };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--script" && hasValue) {
            options.script = value();
        } else if (arg == "--data-dir" && hasValue) {
            options.dataDir = value();
        } else if (arg == "--cache-dir" && hasValue) {
            options.cacheDir = value();
        } else if (arg == "--assets-dir" && hasValue) {
            options.assetsDir = value();
        } else if (arg == "--link" && hasValue) {
            const std::string code(value());
            if (!vorlix::IsLinkCode(code)) {
                return "--link takes the 8-character code that Link a device shows, not " +
                       vorlix::QuotedText(code);
            }
            options.linkCode = code;
        } else if (arg == "--locale" && hasValue) {
            const std::string_view text = value();
            if (!vorlix::Device::ParseLocale(text, options.localeLanguage, options.locale)) {
                return "--locale takes a language code such as en, pt_BR or ar_EG, not " +
                       vorlix::QuotedText(text);
            }
        } else if (arg == "--moves" && hasValue) {
            const std::string_view text = value();
            auto moves = ParseMoves(text);
            if (!moves) {
                return "--moves takes up, down, left or right separated by commas, not " +
                       vorlix::QuotedText(text);
            }
            options.moves = std::move(*moves);
        } else if (arg == "--frames" && hasValue) {
            const std::string_view text = value();
            int frames = 0;
            if (!ParseNumber(text, frames) || frames < 1) {
                return "--frames takes a positive number, not " + vorlix::QuotedText(text);
            }
            options.frames = frames;
        } else if (arg == "--fixed-dt" && hasValue) {
            const std::string_view text = value();
            double seconds = 0.0;
            if (!ParseNumber(text, seconds) || !(seconds > 0.0 && seconds <= 1.0)) {
                return "--fixed-dt takes seconds above 0 and at most 1, not " +
                       vorlix::QuotedText(text);
            }
            options.fixedElapsed = seconds;
        } else if (arg == "--window" && hasValue) {
            const std::string_view text = value();
            const std::size_t x = text.find('x');
            int width = 0;
            int height = 0;
            if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), width) ||
                !ParseNumber(text.substr(x + 1), height) || width < 64 || height < 64 ||
                width > 8192 || height > 8192) {
                return "--window takes WIDTHxHEIGHT, each from 64 to 8192, not " +
                       vorlix::QuotedText(text);
            }
            options.width = width;
            options.height = height;
        } else {
            return "unknown or incomplete argument " + vorlix::QuotedText(arg);
        }
    }
    if (!options.headless && (!options.script.empty() || !options.moves.empty() || options.demo)) {
        return "--script, --moves and --demo need --headless";
    }
    if (int(!options.script.empty()) + int(!options.moves.empty()) + int(options.demo) > 1) {
        return "choose one of --script, --moves and --demo";
    }
    return CheckPaths(argc, argv, options);
}

// Held for the life of the process by the copy that plays on the data folder.
vorlix::DataDirLock& DataFolderLock() {
    static vorlix::DataDirLock lock;
    return lock;
}

// Takes the data folder for this copy; false (said in one line) when another copy has it. A
// folder that cannot be opened is said too, and left to the preferences, which then keep to
// memory.
bool LockDataFolder(const Options& options) {
    vorlix::Paths::SetDataDir(options.dataDir);
    std::string error;
    vorlix::DataDirLock& lock = DataFolderLock();
    if (!lock.Acquire(vorlix::Paths::DataDir(), error)) {
        std::cerr << "vorlix: " << error << '\n';
        return !lock.inUse();
    }
    return true;
}

// The platform's services the game talks to, chosen for this run: the local desktop ones,
// kept in the data folder (a headless session's too, so scripts exercise the real ones).
void InstallServices(vorlix::Engine& engine, const Options& options) {
    const std::filesystem::path dataDir = vorlix::Paths::DataDir();
    vorlix::ServiceSetup setup;
    setup.dataDir = dataDir;
    setup.player = !options.demo;
    setup.headless = options.headless;
    setup.linkCode = options.linkCode;
    // The consent screen's answer, as it stands when an upload is due.
    setup.analyticsConsent = [] { return vorlix::ConsentScreen::HasConsent(); };
    vorlix::InstallPlatformServices(engine, vorlix::ServiceConfig::Load(options.assetsDir, dataDir,
                                                                  options.environmentSecret),
                                    std::move(setup));
}

void StartGame(vorlix::Engine& engine, const Options& options) {
    vorlix::Paths::SetDataDir(options.dataDir);
    vorlix::Paths::SetCacheDir(options.cacheDir);
    // The demo plays levels 1 to 5 on a throw-away store, whatever the options: it never
    // reads or writes a player's progress.
    if (!options.demo) {
        engine.OpenPrefs(vorlix::Paths::DataDir());
    }
    // The consent screen's faces are found through fontconfig, whose configuration and caches
    // take milliseconds to read: read while the game and its first frame start. Not before the
    // window: SDL's video start sets the process's locale for a moment, which no thread parsing
    // numbers may meet. Not headless: such a run may end before the consent screen, and would
    // wait for them at its exit.
    if (!options.headless && !options.demo && !vorlix::ConsentScreen::HasConsent()) {
        vorlix::FontFinder::Prepare();
    }
    InstallServices(engine, options);
    vorlix::GameScenes::Register(engine, options.assetsDir);
    // The demo and a replay of moves play levels and ask nothing (nor store an answer).
    const bool playsAtOnce = options.demo || !options.moves.empty();
    engine.LoadScene(playsAtOnce ? vorlix::GameScenes::GAMEPLAY : vorlix::GameScenes::FIRST_SCENE);
}

int RunHeadless(const Options& options) {
    vorlix::Engine engine;
    auto renderer = vorlix::SdlRenderer::Offscreen(options.width, options.height);
    if (!renderer) {
        std::cerr << "vorlix: no offscreen renderer; running without drawing\n";
    }
    vorlix::HeadlessSession session(engine, std::move(renderer), options.fixedElapsed);
    session.scripts().AddStateProvider(vorlix::GameState::Provider(engine));
    session.scripts().AddStateProvider(&vorlix::ConsentScene::WriteState);
    if (auto* device = engine.GetSystem<vorlix::HeadlessDevice>()) {
        // The system's language as the window reads it, unless --locale names one.
        std::string language = options.localeLanguage;
        std::string locale = options.locale;
        if (locale.empty()) {
            vorlix::SdlDevice::ReadSystemLocale(language, locale);
        }
        device->setLocale(language, locale);
    }
    StartGame(engine, options);

    std::filesystem::path shots;
    std::optional<std::int32_t> wonLevel;
    if (options.demo) {
        shots = vorlix::Paths::CacheDir() / "demo";
        std::filesystem::create_directories(shots);
        auto& driver = engine.CreateObject("MoveScriptDriver")
                           .AddComponent<vorlix::MoveScriptDriver>(DEMO_LEVELS, std::cout);
        driver.setOnLevelWon([&wonLevel](std::int32_t levelID) { wonLevel = levelID; });
    } else if (!options.moves.empty()) {
        engine.CreateObject("MoveScriptDriver")
            .AddComponent<vorlix::MoveScriptDriver>(options.moves, std::cout);
    }

    int status = 0;
    if (!options.script.empty()) {
        status = session.RunScriptFile(options.script, std::cerr) ? 0 : USAGE_ERROR;
    } else {
        // Moves and the demo end on their own; a searched level takes a few hundred frames.
        const bool endsItself = options.demo || !options.moves.empty();
        const int frames = options.frames.value_or(endsItself ? 100000 : 60);
        for (int i = 0; i < frames && !engine.quitRequested(); ++i) {
            session.runner().RunFrame();
            if (wonLevel && session.renderer() != nullptr) {
                const auto path = shots / ("level-" + std::to_string(*wonLevel) + ".png");
                session.renderer()->SavePng(path.string());
                wonLevel.reset();
            }
        }
    }
    if (options.demo) {
        std::cout << "demo screenshots are in " << shots.string() << '\n';
    }
    engine.prefs().Flush();
    return status;
}

// Ends the windowed game after a number of frames, once the last one is on screen (the
// presenter shows a frame in its end-of-frame step, which comes first).
class QuitAfterFrames final : public vorlix::EngineSystem {
public:
    explicit QuitAfterFrames(int frames) : mFrames(frames) {}
    void OnFrameEnd(vorlix::Engine& engine) override {
        if (++mShown == mFrames) {
            // Said as it happens, so that a start-up can be timed from outside to this frame.
            vorlix::Log::Info("Frame " + std::to_string(mShown) + " shown; quitting (--frames)");
            engine.RequestQuit();
        }
    }

private:
    int mFrames;
    int mShown = 0;
};

int RunWindowed(const Options& options) {
    if (!options.locale.empty()) {
        setenv("SDL_PREFERRED_LOCALES", options.locale.c_str(), 1);  // read when SDL starts
    }
    vorlix::Engine engine;
    std::string error;
    // The title carries the version, so a player's report says which build it came from.
    auto app = vorlix::SdlApplication::Create(
        engine,
        vorlix::SdlApplicationOptions{options.width, options.height, "Vorlix " VORLIX_VERSION},
        error);
    if (!app) {
        const char* display = std::getenv("DISPLAY");
        std::cerr << "vorlix: the game window cannot be opened"
                  << (display != nullptr && *display != '\0' ? std::string(" on display ") + display
                                                             : std::string())
                  << ": " << error << '\n';
        return FAILURE;
    }
    StartGame(engine, options);
    if (options.frames) {
        engine.AddSystem(std::make_unique<QuitAfterFrames>(*options.frames));
    }
    return app->Run();
}

}  // namespace

// The game, opened by the launcher (Launcher.cpp) once it has answered --help and --version.
extern "C" __attribute__((visibility("default"))) int VorlixMain(int argc, char** argv) {
    Options options;
    options.environmentSecret = vorlix::ServiceConfig::TakeSecretFromEnvironment();
    options.assetsDir = DefaultAssetsDir();
    if (std::optional<std::string> problem = ParseArguments(argc, argv, options)) {
        return Fail(*problem);
    }
    if (options.headless) {
        if (!options.demo && !LockDataFolder(options)) {
            return FAILURE;
        }
        return RunHeadless(options);
    }
    // A display that is named but cannot be used is a failure to report, not a reason to play
    // the demo (unless SDL was told to use an invisible driver).
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0';
    };
    const bool displayNamed =
        (named("DISPLAY") || named("WAYLAND_DISPLAY")) && !named("SDL_VIDEODRIVER");
    if (displayNamed || vorlix::SdlApplication::DisplayAvailable()) {
        if (!LockDataFolder(options)) {
            return FAILURE;
        }
        return RunWindowed(options);
    }
    std::cout << "vorlix: no display here; running a short headless demo instead\n";
    options.headless = true;
    options.demo = true;
    return RunHeadless(options);
}
