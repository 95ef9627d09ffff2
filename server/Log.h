#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlix::server {

// Structured logs: one JSON object a line on standard output. Callers put only what is safe
// to read in `fields`; no token, key, code or secret is ever passed here.
class Log {
public:
    Log() = delete;

    static void Info(std::string_view message, nlohmann::json fields = nlohmann::json::object());
    static void Warn(std::string_view message, nlohmann::json fields = nlohmann::json::object());
    static void Error(std::string_view message, nlohmann::json fields = nlohmann::json::object());
    // Request lines can be switched off for benchmarks; the others cannot.
    static void SetRequestLogging(bool on);
    static bool RequestLogging();

private:
    static void Write(std::string_view level, std::string_view message, nlohmann::json fields);
};

}  // namespace vorlix::server
