/*
 * Hands the command line to the levels tool and returns its result as the exit status, adding a
 * default seed table where one applies.
 */
#include <iostream>
#include <string>
#include <vector>

#include "levels/LevelsTool.h"
#include "platform/storage/Paths.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // An installed tool reads the installed table unless told otherwise.
    const std::filesystem::path installed = vorlix::Paths::InstalledAssetsDir();
    bool seedsGiven = false;
    for (const std::string& arg : args) {
        seedsGiven = seedsGiven || arg == "--seeds";
    }
    // With no installed assets folder, the arguments pass through unchanged.
    if (!installed.empty() && !seedsGiven) {
        args.insert(args.begin(), {"--seeds", (installed / "baked_seeds.json").string()});
    }
    return vorlix::RunLevelsTool(args, std::cout, std::cerr);
}
