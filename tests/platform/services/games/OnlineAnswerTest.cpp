/*
 * Checks how a Retry-After value becomes a number of seconds to wait, with the clock passed in so
 * that dates give fixed results. One table pairs plain numbers, HTTP dates and malformed text with
 * the expected wait: unreadable text and dates not later than now give 0, and long waits stop at
 * the cap.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "platform/services/games/OnlineAnswer.h"

namespace vorlix {
namespace {

using namespace std::chrono;

TEST(OnlineAnswerTest, RetryAfterReadsSecondsAndHttpDatesWithinTheCap) {
    // "Sun, 06 Nov 1994 08:49:37 GMT" is 784111777 seconds after the epoch.
    const system_clock::time_point now = system_clock::time_point(seconds(784111777));
    const double cap = OnlineAnswer::MAX_RETRY_AFTER_SECONDS;
    struct Case {
        std::string_view value;
        double seconds;
    };
    // Now is 08:49:37, so the date at 08:51:37 gives 120. Digits too long for an integer reach the
    // cap instead of counting as malformed.
    const Case cases[] = {
        {"120", 120},
        {"0", 0},
        {"007", 7},
        {"86400", cap},
        {"99999999999999999999999", cap},
        {"", 0},
        {"-5", 0},
        {"1.5", 0},
        {"12abc", 0},
        {"soon", 0},
        {"Sun, 06 Nov 1994 08:51:37 GMT", 120},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 0},
        {"Sat, 05 Nov 1994 08:49:37 GMT", 0},
        {"Mon, 07 Nov 1994 08:49:37 GMT", cap},
        {"Wed, 01 Jan 2031 00:00:00 GMT", cap},
        {"Sun, 31 Feb 1994 08:50:37 GMT", 0},
        {"Sun, 06 Nov 1994 24:00:00 GMT", 0},
        {"Sun, 06 Nov 1994 08:51:37 UTC", 0},
        {"Sun, 6 Nov 1994 08:51:37 GMT", 0},
        {"Xyz, 06 Nov 1994 08:51:37 GMT", 0},
        {"Sun, 06 Now 1994 08:51:37 GMT", 0},
        {"Sunday, 06-Nov-94 08:51:37 GMT", 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(OnlineAnswer::RetryAfterSeconds(c.value, now), c.seconds)
            << '"' << c.value << '"';
    }
    // The date's own calendar: a leap day counts.
    const system_clock::time_point leap = sys_days(2028y / February / 28) + hours(23) + minutes(59);
    // 60 s to midnight, then 30 s into the 29th.
    EXPECT_DOUBLE_EQ(OnlineAnswer::RetryAfterSeconds("Tue, 29 Feb 2028 00:00:30 GMT", leap), 90);
}

}  // namespace
}  // namespace vorlix
