/*
 * Builds each log entry as a JSON object and writes it to standard output as one line. Info, Warn
 * and Error differ only in the level they hand to Write, which stamps the time, merges the
 * caller's fields and prints under gMutex. The request switch is only stored here: Write never
 * reads it, so code that logs requests has to ask RequestLogging first.
 */
#include "server/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace vorlix::server {

namespace {
std::mutex gMutex;
std::atomic<bool> gRequests{true};

std::string Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two parts agree: 1700000000123 ms gives
    // 123.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(millis));
    return text;
}
}  // namespace

void Log::Info(std::string_view message, nlohmann::json fields) {
    Write("info", message, std::move(fields));
}
void Log::Warn(std::string_view message, nlohmann::json fields) {
    Write("warn", message, std::move(fields));
}
void Log::Error(std::string_view message, nlohmann::json fields) {
    Write("error", message, std::move(fields));
}
void Log::SetRequestLogging(bool on) {
    gRequests = on;
}
bool Log::RequestLogging() {
    return gRequests;
}

void Log::Write(std::string_view level, std::string_view message, nlohmann::json fields) {
    nlohmann::json line = nlohmann::json::object();
    line["ts"] = Now();
    line["level"] = level;
    line["msg"] = message;
    if (fields.is_object()) {
        for (auto& [key, value] : fields.items()) {
            line[key] = std::move(value);
        }
    }
    // Invalid UTF-8 is replaced, since dump would otherwise throw; line breaks inside strings are
    // escaped, so an entry stays on one line.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(gMutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace vorlix::server
