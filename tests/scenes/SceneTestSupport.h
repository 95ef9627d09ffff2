#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/headless/HeadlessSession.h"
#include "platform/headless/Script.h"

namespace vorlix::testing {

// The repository's assets folder, as the test runner names it (or as seen from the source
// root).
inline std::filesystem::path SourceAssets() {
    const char* root = std::getenv("VORLIX_SOURCE_DIR");
    return root != nullptr ? std::filesystem::path(root) / "assets"
                           : std::filesystem::path("assets");
}

// Runs a script in `session`, which prints its state lines on `out`; those lines, parsed.
inline std::vector<nlohmann::json> RunScript(HeadlessSession& session, std::ostringstream& out,
                                             const std::string& source) {
    out.str("");
    std::string error;
    EXPECT_TRUE(session.scripts().Run(Script::Parse(source), error)) << error;
    std::vector<nlohmann::json> states;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        states.push_back(nlohmann::json::parse(line));
    }
    return states;
}

}  // namespace vorlix::testing
