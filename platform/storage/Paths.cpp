/*
 * Works out where data, cache and installed assets live. A data or cache folder comes from its
 * override, else an absolute XDG variable, else a place below the home folder, and is created when
 * asked for. The overrides are statics without a lock, so set them before other threads ask for
 * folders.
 */
#include "platform/storage/Paths.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

#ifndef VORLIX_INSTALLED_ASSETS_FROM_BIN
#define VORLIX_INSTALLED_ASSETS_FROM_BIN "../share/vorlix/assets"
#endif

// A function-local static is built on first use, so it is ready even during another file's static
// initialisation.
fs::path& DataOverride() {
    static fs::path path;
    return path;
}

fs::path& CacheOverride() {
    static fs::path path;
    return path;
}

fs::path Home() {
    // An empty HOME counts as unset; the user database is tried next and the current folder last.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return entry->pw_dir;
    }
    return fs::current_path();
}

// An XDG variable counts only when it holds an absolute path.
fs::path XdgBase(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    return Home() / fallbackBelowHome;
}

// A failure is only logged and the path is returned regardless, so callers meet the error when
// they use the folder.
fs::path Ensure(const fs::path& dir, const char* what) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) {
        Log::Error(std::string("The ") + what + " folder " + dir.string() +
                   " cannot be created: " + error.message());
    }
    return dir;
}

}  // namespace

fs::path Paths::DefaultDataDir() {
    return XdgBase("XDG_DATA_HOME", ".local/share") / APP_FOLDER;
}

fs::path Paths::DefaultCacheDir() {
    return XdgBase("XDG_CACHE_HOME", ".cache") / APP_FOLDER;
}

fs::path Paths::DataDir() {
    // An empty override means none, so setting an empty path brings the default back.
    return Ensure(DataOverride().empty() ? DefaultDataDir() : DataOverride(), "data");
}

fs::path Paths::CacheDir() {
    return Ensure(CacheOverride().empty() ? DefaultCacheDir() : CacheOverride(), "cache");
}

fs::path Paths::InstalledAssetsDir() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    // With the default macro, a program in /opt/game/bin gives /opt/game/share/vorlix/assets.
    const fs::path assets =
        (program.parent_path() / VORLIX_INSTALLED_ASSETS_FROM_BIN).lexically_normal();
    return fs::is_directory(assets, error) ? assets : fs::path();
}

void Paths::SetDataDir(fs::path dir) {
    DataOverride() = std::move(dir);
}

void Paths::SetCacheDir(fs::path dir) {
    CacheOverride() = std::move(dir);
}

}  // namespace vorlix
