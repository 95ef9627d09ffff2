// An analytics line written by hand is the line the JSON library dumps, whatever its values.
#include "platform/services/analytics/AnalyticsLine.h"

#include "bench/common/AllocationCounter.h"
#include "platform/services/analytics/FileAnalytics.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vorlix {
namespace {

// The line as the library writes it: an ordered object, bad UTF-8 replaced.
std::string Reference(const AnalyticsRecord& record) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [name, value] : record.params) {
        std::visit([&params, &name = name](const auto& v) { params[name] = v; }, value);
    }
    nlohmann::ordered_json line;
    line["time"] = record.time;
    line["event"] = record.event;
    line["params"] = std::move(params);
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

TEST(AnalyticsLineTest, EveryKindOfValueIsWrittenAsTheJsonLibraryWritesIt) {
    const std::vector<AnalyticsRecord> records = {
        {"2026-12-23T22:43:34.123Z", "gameflow.levelLoaded", {{"value1", std::int64_t{12}}}},
        {"", "gameflow.appLoaded", {}},
        {"t", "flags", {{"on", true}, {"off", false}}},
        {"t",
         "numbers",
         {{"min", std::numeric_limits<std::int64_t>::min()},
          {"max", std::numeric_limits<std::int64_t>::max()},
          {"zero", std::int64_t{0}},
          {"half", 0.5},
          {"whole", 2.0},
          {"tiny", 1.5e-7},
          {"huge", 3e200},
          {"negative", -0.1},
          {"nan", std::numeric_limits<double>::quiet_NaN()}}},
        {"t",
         "quote \" back \\ slash / tab \t new\nline \r\b\f \x01\x1f \x7f",
         {{"ctl\x02", std::string("a\x1b[0m")}}},
        {"t", "ünïcödé ✓ 日本語 🙂 \xEF\xBF\xBD", {{"日本", std::string("한국어")}}},
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
        {"t", "bad \x80 here", {{"cut", std::string("\xE6\x97")}}},
        {"t", "\xC0\xAF and \xED\xA0\x80", {{"lead", std::string("\xF5\x80\x80\x80")}}},
        // A name given twice keeps its first place and its last value.
        {"t", "twice", {{"a", std::int64_t{1}}, {"b", true}, {"a", std::string("last")}}},
    };
    for (const AnalyticsRecord& record : records) {
        std::string line = "left over from an earlier line";
        AnalyticsLine::Write(record, line);
        EXPECT_EQ(line, Reference(record)) << record.event;
    }
}

TEST(AnalyticsLineTest, AnEventLikeTheLastIsWrittenWithoutAllocating) {
    testing::TempFolder temp{"analytics-line"};
    FileAnalytics analytics(temp / "data");
    AnalyticsParams params = {{"value1", std::int64_t{0}}};
    for (std::int64_t level = 1; level <= 3; ++level) {
        params[0].second = level * 1000;
        analytics.EngineEvent("gameflow.levelLoaded", params);  // the file opened, buffers grown
    }
    const std::int64_t before = bench::AllocationCount();
    params[0].second = std::int64_t{4};
    analytics.EngineEvent("gameflow.levelLoaded", params);
    EXPECT_EQ(bench::AllocationCount() - before, 0) << "malloc counted: " << bench::CountsMalloc();
}

}  // namespace
}  // namespace vorlix
