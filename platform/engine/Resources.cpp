#include "platform/engine/Resources.h"

#include <fstream>
#include <sstream>

#include "platform/engine/Engine.h"

namespace vorlix {

std::optional<std::string> Resources::LoadText(std::string_view resourcePath) const {
    const std::filesystem::path relative{std::string(resourcePath)};
    if (resourcePath.empty() || relative.has_root_path() || relative.has_root_name()) {
        return std::nullopt;
    }
    for (const auto& part : relative) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    std::ifstream file(mRoot / (relative.string() + TEXT_EXTENSION), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return std::nullopt;
    }
    return std::move(text).str();
}

std::optional<std::string> Resources::Load(std::string_view resourcePath) {
    Engine* engine = Engine::Current();
    const Resources* resources = engine != nullptr ? engine->GetSystem<Resources>() : nullptr;
    return resources != nullptr ? resources->LoadText(resourcePath) : std::nullopt;
}

}  // namespace vorlix
