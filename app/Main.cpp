#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Direction.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/headless/HeadlessRunner.h"
#include "scenes/GameScenes.h"
#include "scenes/MoveScriptDriver.h"

namespace {

constexpr int USAGE_ERROR = 2;
constexpr const char* USAGE = "usage: vorlix --headless [options]   (vorlix --help lists them)";
constexpr const char* HELP =
    "usage: vorlix --headless [options]\n"
    "  --headless            run without a window (the only mode for now)\n"
    "  --data-dir DIR        keep preferences in DIR instead of ~/.local/share/vorlix\n"
    "  --cache-dir DIR       keep temporary files in DIR instead of ~/.cache/vorlix\n"
    "  --assets-dir DIR      read data assets from DIR\n"
    "  --moves D,D,...       swipes to play, one per frame (up, down, left, right)\n"
    "  --frames N            run at most N frames\n"
    "  --help                show this\n";

struct Options {
    bool headless = false;
    std::filesystem::path dataDir;
    std::filesystem::path cacheDir;
    std::filesystem::path assetsDir;
    std::vector<vorlix::Coords> moves;
    std::optional<int> frames;
};

int Fail(const std::string& message) {
    std::cerr << "vorlix: " << message << '\n' << USAGE << '\n';
    return USAGE_ERROR;
}

std::optional<std::vector<vorlix::Coords>> ParseMoves(std::string_view text) {
    std::vector<vorlix::Coords> moves;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::optional<vorlix::Coords> move = vorlix::ParseDirection(text.substr(0, comma));
        if (!move) {
            return std::nullopt;
        }
        moves.push_back(*move);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return moves;
}

std::filesystem::path DefaultAssetsDir() {
    if (const char* fromEnvironment = std::getenv("VORLIX_ASSETS_DIR")) {
        return fromEnvironment;
    }
    return VORLIX_SOURCE_ASSETS_DIR;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    options.assetsDir = DefaultAssetsDir();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::cout << HELP;
            return 0;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--data-dir" && hasValue) {
            options.dataDir = argv[++i];
        } else if (arg == "--cache-dir" && hasValue) {
            options.cacheDir = argv[++i];
        } else if (arg == "--assets-dir" && hasValue) {
            options.assetsDir = argv[++i];
        } else if (arg == "--moves" && hasValue) {
            const std::string_view text = argv[++i];
            auto moves = ParseMoves(text);
            if (!moves) {
                return Fail("--moves takes up, down, left or right separated by commas, not '" +
                            std::string(text) + "'");
            }
            options.moves = std::move(*moves);
        } else if (arg == "--frames" && hasValue) {
            const std::string_view text = argv[++i];
            int frames = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
            if (error != std::errc() || end != text.data() + text.size() || frames < 1) {
                return Fail("--frames takes a positive number, not '" + std::string(text) + "'");
            }
            options.frames = frames;
        } else {
            return Fail("unknown or incomplete argument '" + std::string(arg) + "'");
        }
    }
    if (!options.headless) {
        return Fail("the windowed game is not available yet; run with --headless");
    }

    vorlix::Engine engine;
    vorlix::Paths::SetDataDir(options.dataDir);
    vorlix::Paths::SetCacheDir(options.cacheDir);
    engine.OpenPrefs(vorlix::Paths::DataDir());
    vorlix::GameScenes::Register(engine, options.assetsDir);
    engine.LoadScene(vorlix::GameScenes::GAMEPLAY);
    if (!options.moves.empty()) {
        engine.CreateObject("MoveScriptDriver")
            .AddComponent<vorlix::MoveScriptDriver>(options.moves, std::cout);
    }

    vorlix::HeadlessRunner runner(engine);
    // With moves: until they are played (a searched level takes a few hundred frames at most).
    const int frames = options.frames.value_or(options.moves.empty() ? 60 : 100000);
    runner.Run(frames);
    engine.prefs().Flush();
    return 0;
}
