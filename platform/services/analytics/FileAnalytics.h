#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "platform/services/analytics/Analytics.h"

namespace vorlix {

// The desktop's analytics services: each appends one JSON object per line,
// {"time": ISO 8601, "event": name, "params": {...}} with typed values, to its file in
// <data>/analytics/: engine.jsonl, events.jsonl, attribution.jsonl. Files are only ever
// appended to, and a line is written whole or not at all. A file that cannot be opened or
// written loses its events, with one error logged until it works again.
class FileAnalytics final : public Analytics {
public:
    static constexpr const char* FOLDER = "analytics";

    explicit FileAnalytics(std::filesystem::path dataDir);
    ~FileAnalytics() override;
    FileAnalytics(const FileAnalytics&) = delete;
    FileAnalytics& operator=(const FileAnalytics&) = delete;

    static const char* FileName(AnalyticsChannel channel);
    std::filesystem::path FilePath(AnalyticsChannel channel) const;
    // One line of a file, newline included.
    static std::string Line(const AnalyticsRecord& record);
    // Closes and removes the three files; a later event starts a new one.
    void DeleteRecorded() override;

protected:
    void Write(AnalyticsChannel channel, const AnalyticsRecord& record) override;

private:
    struct Sink {
        int fd = -1;
        bool failing = false;  // an error has been logged and not yet followed by a success
    };

    bool Open(AnalyticsChannel channel, Sink& sink);
    void Failed(AnalyticsChannel channel, Sink& sink, const std::string& what);

    std::filesystem::path mFolder;
    std::array<Sink, 3> mSinks{};
    std::string mLine;  // kept, so that writing a line allocates nothing once it has grown
};

}  // namespace vorlix
