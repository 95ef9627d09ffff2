// Completions held back to a later frame: never inside the call that posted, due ones in the
// order posted, later ones kept until their time.
#include "platform/engine/LaterFrameCalls.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlix {
namespace {

TEST(LaterFrameCallsTest, CallsRunWhenDueInTheOrderPostedAndWaitingOnesSurvive) {
    LaterFrameCalls calls;
    std::string ran;
    calls.Post([&] { ran += "a"; });
    calls.Post([&] { ran += "late"; }, 0.5);
    calls.Post([&] {
        ran += "b";
        calls.Post([&] { ran += "c"; });  // posted while running: waits for the next run
    });
    calls.Post([&] { ran += "-later"; }, 0.5);
    calls.RunPosted(0.1);
    EXPECT_EQ(ran, "ab");
    calls.RunPosted(0.2);
    EXPECT_EQ(ran, "abc");
    calls.RunPosted(0.3);
    EXPECT_EQ(ran, "abc");
    calls.RunPosted(0.5);
    EXPECT_EQ(ran, "abclate-later");
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace vorlix
