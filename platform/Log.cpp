/*
 * Routes log messages to a single process-wide sink, or to stderr when none is installed. A
 * capture swaps its own sink in on construction and puts the earlier one back on destruction, so
 * nested captures must end in reverse order. While a sink is set, the prefix callback is not run.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>

namespace vorlix {
namespace {

Log::Sink& CurrentSink() {
    // Being function-local, the sink is constructed on first use, so logging also works during
    // another file's static initialisation.
    static Log::Sink sink;
    return sink;
}

std::function<std::string()>& CurrentPrefix() {
    static std::function<std::string()> prefix;
    return prefix;
}

}  // namespace

std::string_view Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    if (const Sink& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    std::string prefix = CurrentPrefix() ? CurrentPrefix()() : std::string();
    std::string_view name = LevelName(level);
    // A string_view need not end in a null byte, so the lengths are passed as precisions.
    std::fprintf(stderr, "%s[%.*s] %.*s\n", prefix.c_str(), static_cast<int>(name.size()),
                 name.data(), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetPrefix(std::function<std::string()> prefix) {
    CurrentPrefix() = std::move(prefix);
}

LogCapture::LogCapture() {
    // The lambda holds `this`, so the capture must stay at one address while installed.
    mPrevious = Log::SetSink([this](LogLevel level, std::string_view message) {
        mEntries.push_back({level, std::string(message)});
    });
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(mPrevious));
}

bool LogCapture::Contains(LogLevel level, std::string_view message) const {
    return std::any_of(mEntries.begin(), mEntries.end(), [&](const Entry& entry) {
        return entry.level == level && entry.message == message;
    });
}

std::size_t LogCapture::Count(LogLevel level) const {
    return static_cast<std::size_t>(
        std::count_if(mEntries.begin(), mEntries.end(),
                      [&](const Entry& entry) { return entry.level == level; }));
}

}  // namespace vorlix
