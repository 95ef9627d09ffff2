/*
 * Turns new lines of the three analytics files into numbered JSON events and posts them batch by
 * batch. Upload takes the progress from Load, reads whole lines past the stored offset with Lines,
 * and calls Save only once the batch is answered with 200 or held nothing to send. mBusy allows
 * one request at a time.
 */
#include "platform/services/games/OnlineAnalytics.h"

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/base/Log.h"
#include "platform/services/analytics/FileAnalytics.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/SmallFile.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// CHANNELS, STREAMS and Progress::offsets share one index, and its order is the order of upload.
// The stream names are also the keys in the state file, so a renamed one would start again at
// offset 0.
constexpr AnalyticsChannel CHANNELS[3] = {AnalyticsChannel::Engine, AnalyticsChannel::Events,
                                          AnalyticsChannel::Attribution};
constexpr const char* STREAMS[3] = {"engine", "events", "attribution"};

fs::path File(const fs::path& dataDir, int index) {
    return dataDir / FileAnalytics::FOLDER / FileAnalytics::FileName(CHANNELS[index]);
}

// "2026-12-26T01:31:07.417Z" in milliseconds since 1970; now when it is not such a time.
std::int64_t Milliseconds(const std::string& text) {
    std::tm parts{};
    const char* rest = text.size() >= 19 ? ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts)
                                         : nullptr;
    if (rest == nullptr) {
        return static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    }
    std::int64_t ms = static_cast<std::int64_t>(::timegm(&parts)) * 1000;
    // For ".417Z" the parse stops at the Z and adds 417 ms to the whole seconds, which timegm
    // reads as UTC.
    if (*rest == '.') {
        ms += std::strtol(rest + 1, nullptr, 10) % 1000;
    }
    return ms;
}

// Complete lines of `file` from `offset`; stops at a line still being written.
std::vector<std::string> Lines(const fs::path& file, std::int64_t offset, std::size_t maxLines,
                               std::size_t maxBytes, std::int64_t& end) {
    std::vector<std::string> lines;
    end = offset;
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.seekg(offset)) {
        return lines;
    }
    std::size_t bytes = 0;
    std::string line;
    // The limits are tested before a line is read, so the last line may pass maxBytes, and a
    // single line larger than the limit is still returned instead of blocking the file.
    while (lines.size() < maxLines && bytes < maxBytes && std::getline(in, line)) {
        if (in.eof()) {
            break;  // no newline yet: not whole
        }
        // The 1 is the newline that getline dropped: from offset 100, lines of 20 and 30 bytes end
        // at 152. The size is taken before the line is moved away.
        end += static_cast<std::int64_t>(line.size()) + 1;
        bytes += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

OnlineAnalytics::Progress OnlineAnalytics::Load() const {
    if (mLoaded) {
        return mProgress;
    }
    Progress progress;
    std::string text;
    if (SmallFile::Read(mDataDir / "online" / STATE_FILE, 1 << 16, text) == SmallFile::Status::Ok) {
        const json state = json::parse(std::string_view(text), nullptr, false);
        if (state.is_object()) {
            progress.device = state.value("device", "");
            progress.seq = state.value("seq", std::int64_t{0});
            for (int i = 0; i < 3; ++i) {
                if (state.contains("offsets") && state["offsets"].is_object()) {
                    progress.offsets[i] = state["offsets"].value(STREAMS[i], std::int64_t{0});
                }
            }
        }
    }
    if (progress.device.empty()) {
        std::random_device random;
        progress.device = "d-";
        for (int i = 0; i < 16; ++i) {
            progress.device += "0123456789abcdef"[random() % 16];
        }
    }
    mProgress = progress;
    mLoaded = true;
    return progress;
}

void OnlineAnalytics::Save(const Progress& progress) {
    mProgress = progress;
    json state{{"device", progress.device}, {"seq", progress.seq}, {"offsets", json::object()}};
    for (int i = 0; i < 3; ++i) {
        state["offsets"][STREAMS[i]] = progress.offsets[i];
    }
    // The text is built here and captured by value with the path, so the worker touches no member
    // of this object.
    mRequests.RunOnWorker([file = mDataDir / "online" / STATE_FILE, text = state.dump() + "\n"] {
        std::error_code ignored;
        fs::create_directories(file.parent_path(), ignored);
        std::string error;
        AtomicFile::Replace(file, text, error);
    });
}

std::size_t OnlineAnalytics::pending() const {
    const Progress progress = Load();
    std::size_t count = 0;
    for (int i = 0; i < 3; ++i) {
        std::int64_t end = 0;
        // SIZE_MAX lifts both limits, and lines that are not JSON objects count too, though Upload
        // sends none of them.
        count += Lines(File(mDataDir, i), progress.offsets[i], SIZE_MAX, SIZE_MAX, end).size();
    }
    return count;
}

void OnlineAnalytics::Upload(std::function<void(bool sent)> done) {
    if (!allowed() || mBusy) {
        return done(false);
    }
    Progress progress = Load();
    for (int i = 0; i < 3; ++i) {
        std::int64_t end = 0;
        const std::vector<std::string> lines = Lines(File(mDataDir, i), progress.offsets[i],
                                                     MAX_EVENTS, MAX_BATCH_BYTES, end);
        if (lines.empty()) {
            continue;
        }
        json events = json::array();
        // Numbers come from a copy, so a failed batch does not use them up: with seq 40, three
        // events get 40 to 42 and next.seq is 43, but a retry starts at 40 again.
        std::int64_t seq = progress.seq;
        for (const std::string& text : lines) {
            const json line = json::parse(std::string_view(text), nullptr, false);
            if (!line.is_object()) {
                continue;  // not one of ours: passed over
            }
            events.push_back({{"device", progress.device}, {"seq", seq++}, {"stream", STREAMS[i]},
                              {"time", Milliseconds(line.value("time", ""))}, {"line", line}});
        }
        Progress next = progress;
        next.seq = seq;
        next.offsets[i] = end;
        // Saving the offset even so keeps the next call from reading the same unusable lines
        // again; true tells the caller to go on.
        if (events.empty()) {
            Save(next);
            return done(true);
        }
        mBusy = true;
        mRequests.Send({"POST", "/v1/events", json{{"events", events}}.dump(), ""},
                       [this, next, done = std::move(done)](const OnlineResponse& got) {
                           // The flag is cleared, and on success the progress saved, before done
                           // runs, so that done can call Upload at once and get the next batch.
                           mBusy = false;
                           if (got.status != 200) {
                               Log::Warning("Online services: analytics wait in the data folder (HTTP " +
                                            std::to_string(got.status) + ")");
                               return done(false);
                           }
                           Save(next);
                           done(true);
                       });
        return;
    }
    done(false);
}

}  // namespace vorlix
