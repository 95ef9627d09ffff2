/*
 * Checks that log captures nest: while the inner one lives it alone receives the entries, and its
 * destruction at the closing brace hands logging back to the outer one.
 */
#include "platform/base/Log.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

TEST(LogTest, CaptureRecordsEntriesAndRestoresThePreviousSink) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Error("boom");
        Log::Info("hello");
        EXPECT_TRUE(inner.Contains(LogLevel::Error, "boom"));
        EXPECT_EQ(inner.Count(LogLevel::Info), 1u);
        EXPECT_TRUE(outer.entries().empty());
    }
    Log::Warning("after");
    ASSERT_EQ(outer.entries().size(), 1u);
    EXPECT_EQ(outer.entries()[0].level, LogLevel::Warning);
}

}  // namespace
}  // namespace vorlix
