#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/EngineSystem.h"

namespace vorlix {

// The game's text data assets, read by resource path from the assets folder:
// "Localization/pt_BR" is `root`/Localization/pt_BR.txt. Paths are relative and stay inside
// the folder.
class Resources : public EngineSystem {
public:
    static constexpr const char* TEXT_EXTENSION = ".txt";
    // Message and label files are a few kilobytes; a far larger one is refused unread.
    static constexpr std::size_t MAX_TEXT_BYTES = 64 * 1024;

    explicit Resources(std::filesystem::path root) : mRoot(std::move(root)) {}

    const std::filesystem::path& root() const { return mRoot; }
    // The asset's text; nothing when it is missing, unreadable, not a regular file, larger
    // than MAX_TEXT_BYTES (these three said in the log) or the path is not a plain relative
    // one (no "..", no root).
    std::optional<std::string> LoadText(std::string_view resourcePath) const;

    // Through the current engine's Resources; nothing without them.
    static std::optional<std::string> Load(std::string_view resourcePath);

private:
    std::filesystem::path mRoot;
};

}  // namespace vorlix
