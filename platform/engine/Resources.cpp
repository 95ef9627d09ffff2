/*
 * Turns a resource path into a file under the root folder and reads it with a size limit, refusing
 * paths that could lead out by their spelling.
 */
#include "platform/engine/Resources.h"

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/storage/SmallFile.h"

namespace vorlix {

std::optional<std::string> Resources::LoadText(std::string_view resourcePath) const {
    const std::filesystem::path relative{std::string(resourcePath)};
    // Joining a rooted path with operator/ could replace mRoot altogether.
    if (resourcePath.empty() || relative.has_root_path() || relative.has_root_name()) {
        return std::nullopt;
    }
    // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : relative) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    const std::filesystem::path file = mRoot / (relative.string() + TEXT_EXTENSION);
    std::string text;
    const SmallFile::Status status = SmallFile::Read(file, MAX_TEXT_BYTES, text);
    // A missing file returns nothing without a log line, so callers can probe for optional assets.
    if (status == SmallFile::Status::Missing) {
        return std::nullopt;
    }
    if (status != SmallFile::Status::Ok) {
        Log::Warning("Resources: " + file.string() + " " + SmallFile::Describe(status) +
                     "; it is not used");
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> Resources::Load(std::string_view resourcePath) {
    Engine* engine = Engine::Current();
    const Resources* resources = engine != nullptr ? engine->GetSystem<Resources>() : nullptr;
    return resources != nullptr ? resources->LoadText(resourcePath) : std::nullopt;
}

}  // namespace vorlix
