#pragma once

#include <cstdlib>
#include <filesystem>

namespace vorlix::testing {

// The repository's assets folder, as the test runner names it (or as seen from the source
// root).
inline std::filesystem::path SourceAssets() {
    const char* root = std::getenv("VORLIX_SOURCE_DIR");
    return root != nullptr ? std::filesystem::path(root) / "assets"
                           : std::filesystem::path("assets");
}

}  // namespace vorlix::testing
