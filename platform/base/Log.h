#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

enum class LogLevel { Info, Warning, Error };

// The engine log. Entries go to standard error unless a sink is installed. Any thread may
// write; lines never interleave and the sink is called under a lock (it must not log itself).
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Replaces the sink and returns the previous one; an empty sink restores standard error.
    static Sink SetSink(Sink sink);
    // Text put before every line written to standard error (the headless runner puts the
    // frame number there).
    static void SetPrefix(std::function<std::string()> prefix);

    static std::string_view LevelName(LogLevel level);
};

// Records every entry written while it lives (and nothing reaches standard error), for tests.
// Contains and Count may be asked while worker threads log; entries() only once they are quiet.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& entries() const { return mEntries; }
    bool Contains(LogLevel level, std::string_view message) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { mEntries.clear(); }

private:
    std::vector<Entry> mEntries;
    Log::Sink mPrevious;
};

}  // namespace vorlix
