/*
 * Runs the levels command-line tool in-process, with string streams in place of the console, and
 * checks its exit status, output and error text. Status 0 is success, 1 a verification with
 * failures and 2 a usage error. Levels come from the handcrafted set, a table of baked seeds or a
 * live search, and the tests choose between the last two with the seeds option. Expected values
 * for searched levels come from running the search again, so they follow the generator.
 */
#include "levels/LevelsTool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "levels/LevelSearch.h"

namespace vorlix {
namespace {

using ::testing::ContainsRegex;
using ::testing::MatchesRegex;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

ToolRun Tool(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunLevelsTool(args, out, err);
    return {status, out.str(), err.str()};
}

// Without the shipped table, so that every level outside the handcrafted ones is searched.
ToolRun Unbaked(std::vector<std::string> args) {
    // The option has to come before the command, so it goes to the front of the list.
    args.insert(args.begin(), {"--seeds", "none"});
    return Tool(std::move(args));
}

// Coordinates are (x, y) with y = 0 on the bottom row: the T in the top row is (1, 3). In this
// dump 0 is an unpainted cell and M is where a block stands, unlike the input pictures, where 0 is
// block 0. A handcrafted level prints no stats line.
TEST(LevelsToolTest, ShowsAHandcraftedLevel) {
    const ToolRun run = Unbaked({"show", "7"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "level 7\n"
              "size 3x4\n"
              "source handcrafted\n"
              "blocks 0@(1, 0)\n"
              "teleports (1, 3) (2, 1)\n"
              "solution none\n"
              "0TW\n"
              "0WW\n"
              "WWT\n"
              "WM0\n");
    EXPECT_EQ(run.err, "");
}

TEST(LevelsToolTest, ShowsASearchedLevelWithItsSeedTryAndStats) {
    const ToolRun run = Unbaked({"show", "11"});
    ASSERT_EQ(run.status, 0);
    LevelSearch search(11);
    search.RunToEnd();
    // A reference into the search object, which must outlive every use of it below.
    const GeneratedData& data = search.data();
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "level 11");
    std::getline(lines, line);
    const auto size = data.model->map().size();
    EXPECT_EQ(line, "size " + std::to_string(size.x) + "x" + std::to_string(size.y));
    std::getline(lines, line);
    EXPECT_EQ(line, "source generated seed " + std::to_string(data.seed) + " try " +
                        std::to_string(search.tryIndex()));
    std::getline(lines, line);
    // MatchesRegex must match the whole line. The second block is optional, and single digits are
    // enough while board sides stay below ten.
    EXPECT_THAT(line, MatchesRegex(R"(blocks 0@\([0-9], [0-9]\)( 1@\([0-9], [0-9]\))?)"));
    std::getline(lines, line);
    EXPECT_THAT(line, MatchesRegex(R"(teleports (none|\([0-9], [0-9]\) \([0-9], [0-9]\)))"));
    std::getline(lines, line);
    EXPECT_THAT(line, MatchesRegex(R"(solution( (up|down|left|right))+)"));
    std::getline(lines, line);
    std::string fill;
    for (const std::int32_t count : data.fillCountByID) {
        fill += " " + std::to_string(count);
    }
    EXPECT_EQ(line, "stats playable " + std::to_string(data.emptyFieldsCount) + " corridors " +
                        std::to_string(data.corridorFieldsCount) + " alone " +
                        std::to_string(data.aloneMoveCount) + " moves " +
                        std::to_string(data.moves.size()) + " fill" + fill);
    // Takes everything after the stats line, newlines included, so extra output after the board
    // would fail the comparison.
    const std::string board(std::istreambuf_iterator<char>(lines), {});
    EXPECT_EQ(board, data.model->map().Dump());
}

TEST(LevelsToolTest, ShowsABakedLevel) {
    const ToolRun run = Tool({"show", "12"});
    ASSERT_EQ(run.status, 0) << run.err;
    LevelSearch search(12);
    // The shipped table must hold the seed a live search delivers. The newlines on both sides pin
    // the whole line, which has no try number for a baked level.
    EXPECT_NE(run.out.find("\nsource baked seed " + std::to_string(search.RunToEnd().seed) + "\n"),
              std::string::npos)
        << run.out;
}

TEST(LevelsToolTest, PlaysDirections) {
    // Block 0 starts at (0, 0). Up takes it to (0, 1); left hits the board's edge, which is
    // reported as empty and does not end the run; right and up finish at (1, 2). Painted cells
    // turn from 0 to 1.
    const ToolRun run = Unbaked({"play", "2", "up", "left", "right", "up"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "up steps 1\n"
              "left empty\n"
              "right steps 1\n"
              "up steps 1\n"
              "WM\n"
              "11\n"
              "1W\n"
              "won\n");
    EXPECT_EQ(Unbaked({"play", "2", "up"}).out, "up steps 1\nW0\nM0\n1W\nnot won\n");
    EXPECT_EQ(Unbaked({"play", "2"}).out, "W0\n00\nMW\nnot won\n");
}

TEST(LevelsToolTest, SolvesLevels) {
    EXPECT_EQ(Unbaked({"solve", "1"}).out, "solution up\n");
    const ToolRun seven = Unbaked({"solve", "7"});
    EXPECT_EQ(seven.status, 0);
    // From (1, 0), right paints (2, 0), up enters the teleport at (2, 1) and comes out at (1, 3),
    // then left and down paint (0, 3) and (0, 2), the last open cells.
    EXPECT_EQ(seven.out, "solution right up left down\n");
    const ToolRun generated = Unbaked({"solve", "20"});
    EXPECT_EQ(generated.status, 0);
    // Only the prefix is checked, because the moves depend on the generator.
    EXPECT_TRUE(generated.out.starts_with("solution "));
}

TEST(LevelsToolTest, VerifiesARange) {
    const ToolRun run = Tool({"verify", "1", "60"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "60 passed, 0 failed\n");
    // Both ends of the range count: 55 - 45 + 1 = 11.
    EXPECT_EQ(Unbaked({"verify", "45", "55"}).out, "11 passed, 0 failed\n");
}

TEST(LevelsToolTest, VerifyFailsABakedSeedTheSearchWouldNotDeliver) {
    // The first entry belongs to level 11, the offset, and 1100 = 11 * 100 is the seed of its try
    // 0. The -1 gives level 12 no baked seed, and it still passes.
    const std::string path = ::testing::TempDir() + "vorlix_wrong_seeds.json";
    { std::ofstream(path) << R"({"offset": 11, "seeds": [1100, -1]})"; }
    // Level 11's search does not deliver try 0.
    LevelSearch search(11);
    // Guards the premise: if try 0 ever became the delivered one, 1100 would be correct and the
    // test would prove nothing.
    ASSERT_NE(search.RunToEnd().seed, 1100);
    const ToolRun run = Tool({"--seeds", path, "verify", "11", "12"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with("level 11: ")) << run.out;
    EXPECT_TRUE(run.out.ends_with("1 passed, 1 failed\n")) << run.out;
    std::remove(path.c_str());
}

TEST(LevelsToolTest, BakesTheSearchedSeeds) {
    const ToolRun run = Tool({"bake", "11", "13"});
    EXPECT_EQ(run.status, 0);
    std::string seeds;
    for (std::int32_t level = 11; level <= 13; ++level) {
        LevelSearch search(level);
        seeds += (level == 11 ? "" : ", ") + std::to_string(search.RunToEnd().seed);
    }
    EXPECT_EQ(run.out, "{\"offset\": 11, \"seeds\": [" + seeds + "]}\n");
    EXPECT_EQ(run.err, "");

    // From level 21474837 on the seeds wrap negative, which a table cannot hold as a seed.
    const ToolRun wrapped = Tool({"bake", "21474837", "21474837"});
    EXPECT_EQ(wrapped.status, 0);
    EXPECT_NE(wrapped.err.find("negative"), std::string::npos);
}

TEST(LevelsToolTest, StatsDescribeTheSearch) {
    const ToolRun run = Tool({"stats", "11", "40"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("levels 11..40 searched 30 handcrafted 0\n")) << run.out;
    // Only the shape of the numbers is pinned, as their values move with the generator and the
    // gates.
    EXPECT_THAT(run.out, ContainsRegex(R"(tries mean [0-9.]+ median [0-9]+ p90 [0-9]+ p99 [0-9]+ )"
                                       R"(max [0-9]+ \(level [0-9]+\))"));
    EXPECT_NE(run.out.find("\nblocks 2 "), std::string::npos);
    EXPECT_NE(run.out.find("\nteleports none "), std::string::npos);
    EXPECT_NE(run.out.find("\nsize 5x8 "), std::string::npos);
}

TEST(LevelsToolTest, UsageErrorsExitWithTwoAndOneLine) {
    // The cases cover absent, surplus and malformed arguments, numbers below 1 or beyond 32 bits,
    // reversed ranges, unknown words and a seeds file that cannot be opened.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"dance"},
        {"show"},
        {"show", "0"},
        {"show", "-3"},
        {"show", "x"},
        {"show", "1.5"},
        {"show", "99999999999"},
        {"show", "1", "2"},
        {"play", "1", "north"},
        {"play"},
        {"verify", "5"},
        {"verify", "5", "3"},
        {"stats", "a", "3"},
        {"bake", "1", "0"},
        {"--seeds"},
        {"--colour", "show", "1"},
        {"--seeds", "/nonexistent/seeds.json", "show", "11"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& arg : args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 2);
        // Arguments are checked before anything is printed: a bad direction leaves no partial play
        // output.
        EXPECT_EQ(run.out, "");
        // Needed for the newline check below: on an empty string, find returns npos and size() - 1
        // wraps to the same value, so the two would compare equal.
        ASSERT_FALSE(run.err.empty());
        EXPECT_TRUE(run.err.starts_with("vorlix-levels: "));
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    }
    EXPECT_NE(Tool({"play", "1", "north"}).err.find("'north'"), std::string::npos);
    EXPECT_NE(Tool({"show", "0"}).err.find("'0'"), std::string::npos);
}

TEST(LevelsToolTest, ANamedPipeForTheSeedsIsRefusedAndABakedLevelNeedsBlockZero) {
    // The process id keeps parallel runs apart; mkfifo fails if the path already exists.
    const std::string pipe =
        ::testing::TempDir() + "vorlix_seeds_pipe_" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a tool that did not
    // check the file type first could hang here.
    const ToolRun refused = Tool({"--seeds", pipe, "show", "11"});
    std::remove(pipe.c_str());
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, ContainsRegex("not a regular file\n$"));

    const std::string path = ::testing::TempDir() + "vorlix_no_block_zero.json";
    { std::ofstream(path) << R"({"offset": 11, "seeds": [1381144933]})"; }
    const ToolRun shown = Tool({"--seeds", path, "show", "11"});
    std::remove(path.c_str());
    EXPECT_EQ(shown.status, 0);
    // The table does have a seed for level 11, yet the source reads generated and not baked: a
    // baked board without block 0 is passed over in favour of a search.
    EXPECT_THAT(shown.out, ContainsRegex("source generated seed"));
    EXPECT_THAT(shown.out, ContainsRegex("blocks 0@"));
}

}  // namespace
}  // namespace vorlix
