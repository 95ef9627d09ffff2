/*
 * Appends each analytics event as a JSON line to the file of its channel. Write opens the file on
 * the channel's first event and keeps the descriptor in that channel's Sink, so later events go
 * straight to the append. Failures end in Failed, which logs the first of a run and stays quiet
 * until a write succeeds or DeleteRecorded resets the sink. The line buffer is shared by all
 * channels, so writes must not overlap.
 */
#include "platform/services/analytics/FileAnalytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/services/analytics/AnalyticsLine.h"
#include "platform/storage/AtomicFile.h"
#include "platform/base/Log.h"

namespace vorlix {

FileAnalytics::FileAnalytics(std::filesystem::path dataDir)
    : mFolder(std::move(dataDir) / FOLDER) {}

FileAnalytics::~FileAnalytics() {
    for (Sink& sink : mSinks) {
        if (sink.fd >= 0) {
            ::close(sink.fd);
        }
    }
}

const char* FileAnalytics::FileName(AnalyticsChannel channel) {
    switch (channel) {
        case AnalyticsChannel::Engine:
            return "engine.jsonl";
        case AnalyticsChannel::Events:
            return "events.jsonl";
        case AnalyticsChannel::Attribution:
            return "attribution.jsonl";
    }
    return "other.jsonl";
}

std::filesystem::path FileAnalytics::FilePath(AnalyticsChannel channel) const {
    return mFolder / FileName(channel);
}

std::string FileAnalytics::Line(const AnalyticsRecord& record) {
    std::string line;
    AnalyticsLine::Write(record, line);
    return line;
}

// Callers report every failure and leave the filtering to this flag; otherwise a full disk would
// log an error for each event.
void FileAnalytics::Failed(AnalyticsChannel channel, Sink& sink, const std::string& what) {
    if (!sink.failing) {
        Log::Error("Analytics: " + FilePath(channel).string() + " " + what +
                   "; its events are lost until it works again");
        sink.failing = true;
    }
}

bool FileAnalytics::Open(AnalyticsChannel channel, Sink& sink) {
    if (sink.fd >= 0) {
        return true;
    }
    // The error is not examined: if the folder is still absent, the open below fails and reports
    // it.
    std::error_code error;
    std::filesystem::create_directories(mFolder, error);
    // Without blocking: a pipe in the file's place would otherwise hold the frame until
    // someone reads it. What was opened must be a regular file, as for every other store.
    const int fd = ::open(FilePath(channel).c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A pipe that nobody reads refuses a writer that will not wait.
        Failed(channel, sink,
               errno == ENXIO ? std::string("is not a regular file")
                              : std::string("cannot be opened (") + std::strerror(errno) + ")");
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Failed(channel, sink, "is not a regular file");
        return false;
    }
    // Stored only after the file type check, so a descriptor in a sink is one that Write may use
    // without checking again.
    sink.fd = fd;
    return true;
}

// Closes before removing: a descriptor left open would go on writing to the deleted file, and no
// new one would appear. With fd back at -1 the next event creates the file again.
void FileAnalytics::DeleteRecorded() {
    for (std::size_t i = 0; i < mSinks.size(); ++i) {
        Sink& sink = mSinks[i];
        if (sink.fd >= 0) {
            ::close(sink.fd);
            sink.fd = -1;
        }
        sink.failing = false;
        std::error_code error;
        const std::filesystem::path path = FilePath(static_cast<AnalyticsChannel>(i));
        // remove also returns false for a file that was not there, without setting an error; only
        // a real failure is logged.
        if (!std::filesystem::remove(path, error) && error) {
            Log::Error("Analytics: " + path.string() + " cannot be deleted (" + error.message() +
                       ")");
        }
    }
}

void FileAnalytics::Write(AnalyticsChannel channel, const AnalyticsRecord& record) {
    // The enumerator is the index into mSinks, so a new channel needs a larger array as well as a
    // name in FileName.
    Sink& sink = mSinks[static_cast<std::size_t>(channel)];
    if (!Open(channel, sink)) {
        return;
    }
    AnalyticsLine::Write(record, mLine);
    if (!AtomicFile::Append(sink.fd, mLine)) {
        Failed(channel, sink, std::string("cannot be written (") + std::strerror(errno) + ")");
        // The descriptor stays open after a failed append, so the next event tries the same file
        // again.
        return;
    }
    sink.failing = false;
}

}  // namespace vorlix
