/*
 * Sends each log line to the installed sink, or to standard error behind an optional prefix. The
 * sink, the prefix and the thread that set it are shared by the whole process and guarded by one
 * mutex, which Write holds even while it calls out. LogCapture installs its own sink for its
 * lifetime and reads its entries under that same mutex.
 */
#include "platform/base/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vorlix {
namespace {

// Built on first use, so a line logged during static initialisation finds a constructed sink.
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}

std::function<std::string()>& CurrentPrefix() {
    static std::function<std::string()> prefix;
    return prefix;
}

// The thread that set the prefix: the prefix reads that thread's state (the frame number), so
// lines from worker threads get a fixed one instead.
std::thread::id& PrefixThread() {
    static std::thread::id thread;
    return thread;
}

// Worker threads log too (the remote configuration's activation): one line at a time, and
// never while the sink is being replaced.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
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
    // The mutex is not recursive: a prefix function that logs would lock it twice on one thread,
    // just as a sink would.
    const std::lock_guard<std::mutex> lock(LogMutex());
    if (const Sink& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    std::string prefix;
    if (CurrentPrefix()) {
        prefix = PrefixThread() == std::this_thread::get_id() ? CurrentPrefix()() : "[worker] ";
    }
    std::string_view name = LevelName(level);
    // The lengths are passed because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%s[%.*s] %.*s\n", prefix.c_str(), static_cast<int>(name.size()),
                 name.data(), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
    const std::lock_guard<std::mutex> lock(LogMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetPrefix(std::function<std::string()> prefix) {
    const std::lock_guard<std::mutex> lock(LogMutex());
    CurrentPrefix() = std::move(prefix);
    PrefixThread() = std::this_thread::get_id();
}

LogCapture::LogCapture() {
    // Runs with the log mutex held by Write, so the append needs no lock of its own.
    mPrevious = Log::SetSink([this](LogLevel level, std::string_view message) {
        mEntries.push_back({level, std::string(message)});
    });
}

LogCapture::~LogCapture() {
    // Puts back whatever was installed before, so nested captures must end in reverse order;
    // otherwise a sink pointing at a destroyed capture would return.
    Log::SetSink(std::move(mPrevious));
}

bool LogCapture::Contains(LogLevel level, std::string_view message) const {
    const std::lock_guard<std::mutex> lock(LogMutex());
    return std::any_of(mEntries.begin(), mEntries.end(), [&](const Entry& entry) {
        return entry.level == level && entry.message == message;
    });
}

std::size_t LogCapture::Count(LogLevel level) const {
    const std::lock_guard<std::mutex> lock(LogMutex());
    return static_cast<std::size_t>(
        std::count_if(mEntries.begin(), mEntries.end(),
                      [&](const Entry& entry) { return entry.level == level; }));
}

}  // namespace vorlix
