#pragma once

#include <filesystem>

namespace vorlix {

// The per-user folders: data (preferences) and cache (temporary files such as a shared
// screenshot). Defaults follow the XDG rules: $XDG_DATA_HOME or ~/.local/share, and
// $XDG_CACHE_HOME or ~/.cache, each with "/vorlix". Both can be replaced (--data-dir,
// --cache-dir) and are created when first asked for.
class Paths {
public:
    static constexpr const char* APP_FOLDER = "vorlix";

    // The folder, created if missing (a failure is logged; the path is returned anyway).
    static std::filesystem::path DataDir();
    static std::filesystem::path CacheDir();
    // An empty path goes back to the default.
    static void SetDataDir(std::filesystem::path dir);
    static void SetCacheDir(std::filesystem::path dir);

    static std::filesystem::path DefaultDataDir();
    static std::filesystem::path DefaultCacheDir();

    // The data assets of an installed game (<prefix>/share/vorlix/assets), found from where
    // the running program is (<prefix>/bin), so a package works under any prefix. Empty when
    // there is no such folder (a program run from its build tree).
    static std::filesystem::path InstalledAssetsDir();
};

}  // namespace vorlix
