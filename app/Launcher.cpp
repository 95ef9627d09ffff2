#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/base/SharedLibrary.h"

// The program a player starts: it answers --help and --version itself and opens the game
// (Main.cpp, a library) for everything else. The game's libraries (SDL2 and the sound, display
// and text libraries it brings, ICU, SQLite) are dozens, and a start that only asks for the
// version should not load them.
namespace {

constexpr const char* HELP =
    "usage: vorlix [options]\n"
    "  (no options)          open the game window; without a display, run a short headless demo\n"
    "  --headless            run without a window, drawing offscreen\n"
    "  --script FILE         with --headless: run the session script FILE\n"
    "  --moves D,D,...       with --headless: play these swipes (up, down, left, right), one per\n"
    "                        frame, tapping on after each win (no consent screen first)\n"
    "  --demo                with --headless: play the first levels with the solver's moves\n"
    "  --frames N            run at most N frames (in a window: quit after the Nth is shown)\n"
    "  --fixed-dt S          with --headless: seconds of game time per frame (default 1/60)\n"
    "  --window WxH          window (or offscreen) size in pixels (default 540x960)\n"
    "  --data-dir DIR        keep preferences in DIR instead of ~/.local/share/vorlix\n"
    "  --cache-dir DIR       keep temporary files (screenshots) in DIR instead of ~/.cache/vorlix\n"
    "  --assets-dir DIR      read data assets from DIR\n"
    "  --locale CODE         the device's locale for this run (en, pt_BR, ar_EG, ja, ...)\n"
    "  --link CODE           with servicesUrl: join the account that showed CODE (Link a device)\n"
    "  --version             print the version\n"
    "  --help                show this\n";
// Beside the launcher in a build's folder; where the package puts it, relative to the games'
// folder, once installed.
std::filesystem::path GameLibrary() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return VORLIX_GAME_LIBRARY;
    }
    const fs::path beside = program.parent_path() / VORLIX_GAME_LIBRARY;
    if (fs::exists(beside, error)) {
        return beside;
    }
    return (program.parent_path() / VORLIX_INSTALLED_GAME_FROM_BIN / VORLIX_GAME_LIBRARY)
        .lexically_normal();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::cout << HELP;
            return 0;
        }
        if (std::string_view(argv[i]) == "--version") {
            std::cout << "vorlix " << VORLIX_VERSION << '\n';
            return 0;
        }
    }
    const std::string path = GameLibrary().string();
    std::string error;
    // Bound as if linked into this program (and at once: it is built to be).
    vorlix::SharedLibrary game = vorlix::SharedLibrary::Open(
        path.c_str(), error, vorlix::SharedLibrary::As::PartOfProgram);
    int (*run)(int, char**) = nullptr;
    if (!game.isOpen() || !game.Find("VorlixMain", run, error)) {
        std::cerr << "vorlix: the game cannot be started: " << error
                  << "\n(is the game installed whole? reinstalling the package mends it)\n";
        return 1;
    }
    // Its threads and exit hooks outlive this function.
    game.KeepForProcess();
    return run(argc, argv);
}
