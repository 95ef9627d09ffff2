// Leaderboard ranks against a brute-force count, score capping by proofs, and history.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

using nlohmann::json;

// The test's own copy of a score row, kept in step with the database so that expected ranks can be
// computed without the server.
struct Row {
    std::int64_t account;
    std::int64_t score;
};

// Competition rank by definition: one more than the accounts with a higher score.
std::int64_t BruteRank(const std::vector<Row>& rows, std::int64_t score) {
    // Ties share a rank and the next score skips ahead: 300, 300, 299 rank 1, 1, 3.
    return 1 + std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.score > score; });
}

// Fills the board with SQL, keeps the same scores in memory, and compares the top list and the
// windows around chosen accounts with ranks counted from that copy. The steps depend on each
// other: once the last account is moved to the top, the copy no longer matches the board.
TEST(ServerLeaderboard, RanksMatchABruteForceCountOnTenThousandScoresWithTies) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("board");
    ServerProcess server(db.conninfo(), {"--rate-account", "0:1", "--rate-address", "0:1"});
    HttpClient client = server.Client();
    SignIn(client, "seed");  // account 1, without a score

    // 10,000 accounts with scores from 0 to 300: many ties.
    std::mt19937 random(24);
    // Both strings grow into PostgreSQL array literals such as {2,3,4}, so one statement can
    // insert all 10,000 scores.
    std::string ids = "{", scores = "{";
    std::vector<Row> rows;
    db.sql().Exec("INSERT INTO accounts (name) SELECT 'p' || g FROM generate_series(1, 10000) g");
    for (std::int64_t i = 0; i < 10000; ++i) {
        // The sign-in took account 1, so the generated accounts are 2 to 10001.
        const Row row{i + 2, static_cast<std::int64_t>(random() % 301)};
        rows.push_back(row);
        ids += (i ? "," : "") + std::to_string(row.account);
        scores += (i ? "," : "") + std::to_string(row.score);
    }
    // Unnesting two arrays together pairs them by position: the first id gets the first score.
    db.sql().Exec("INSERT INTO scores (account_id, score, best_reported) "
                  "SELECT * , 0 FROM unnest($1::bigint[], $2::integer[])",
                  {ids + "}", scores + "}"});
    // Then some scores move up through the update path the API uses.
    for (int i = 0; i < 300; ++i) {
        // A reference, so the copy in memory changes along with the database row. The same row may
        // be drawn more than once.
        Row& row = rows[random() % rows.size()];
        row.score += 1 + random() % 20;
        db.sql().Exec("UPDATE scores SET score = $2::integer WHERE account_id = $1::bigint",
                      {std::to_string(row.account), std::to_string(row.score)});
    }
    std::vector<Row> ordered = rows;
    // Board order: higher score first, and among equal scores the lower account id. The tie rule
    // matters because entries are compared by account at each position.
    std::sort(ordered.begin(), ordered.end(), [](const Row& a, const Row& b) {
        return a.score != b.score ? a.score > b.score : a.account < b.account;
    });

    // Account 1 has no score of its own but may still read the board.
    const Reply top = client.Send("GET", "/v1/leaderboard/top?limit=100", json(), MintToken(1, Now(), Now() + 60));
    ASSERT_EQ(top.status, 200) << top.body;
    const json entries = top.json()["entries"];
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(top.json()["total"], 10000);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]["accountId"], ordered[i].account) << i;
        EXPECT_EQ(entries[i]["rank"], BruteRank(rows, ordered[i].score)) << i;
    }

    // Around me: the five above and below in board order, each with its brute-force rank.
    std::vector<std::size_t> picks{0, 1, 4, 5, 6, 5000, 9994, 9995, 9999};
    for (int i = 0; i < 40; ++i) {
        picks.push_back(random() % ordered.size());
    }
    for (const std::size_t at : picks) {
        SCOPED_TRACE("position " + std::to_string(at));
        const std::int64_t account = ordered[at].account;
        const Reply around = client.Send("GET", "/v1/leaderboard/around", json(),
                                         MintToken(account, Now(), Now() + 60));
        ASSERT_EQ(around.status, 200) << around.body;
        const json window = around.json()["entries"];
        // Compared before subtracting, because the unsigned position would wrap around below 5.
        const std::size_t first = at >= 5 ? at - 5 : 0;
        const std::size_t last = std::min(ordered.size() - 1, at + 5);
        ASSERT_EQ(window.size(), last - first + 1);
        for (std::size_t k = 0; k < window.size(); ++k) {
            const Row& expected = ordered[first + k];
            EXPECT_EQ(window[k]["accountId"], expected.account);
            EXPECT_EQ(window[k]["score"], expected.score);
            EXPECT_EQ(window[k]["rank"], BruteRank(rows, expected.score));
        }
        EXPECT_EQ(around.json()["me"]["rank"], BruteRank(rows, ordered[at].score));
    }
    // Ranks are read from a histogram that each replica refreshes every second: a new best
    // score shows within that.
    db.sql().Exec("UPDATE scores SET score = 100000 WHERE account_id = $1::bigint",
                  {std::to_string(ordered.back().account)});
    // Slightly longer than the refresh interval of one second, so the histogram has taken in the
    // new score.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const Reply moved = client.Send("GET", "/v1/leaderboard/around", json(),
                                    MintToken(ordered.back().account, Now(), Now() + 60));
    EXPECT_EQ(moved.json()["me"]["rank"], 1);
    // The account itself and five below it; nobody is above.
    EXPECT_EQ(moved.json()["entries"].size(), 6u);
    // An account without a score is not on the board.
    const Reply none = client.Send("GET", "/v1/leaderboard/around", json(), MintToken(1, Now(), Now() + 60));
    EXPECT_TRUE(none.json()["me"].is_null());
}

// Follows one account through reports before and after it has proofs. The history checked at the
// end is made of the reports sent here, so adding one changes the expected count.
TEST(ServerLeaderboard, AReportIsCappedByProvenLevelsAndCountsOnceProofsArrive) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("cap");
    ServerProcess server(db.conninfo(), {"--play-time-scale", "0"});
    HttpClient client = server.Client();
    const Session session = SignIn(client, "cap");
    // Without proofs the cap is 0: the report of 7 is accepted, but the score stays 0.
    const Reply reported = client.Send("POST", "/v1/leaderboard/score", json{{"score", 7}}, session.token);
    ASSERT_EQ(reported.status, 200) << reported.body;
    EXPECT_EQ(reported.json()["score"], 0);
    // Two proofs on record lift the cap to 2.
    db.sql().Exec("INSERT INTO proofs (account_id, level, moves) SELECT $1::bigint, g, 1 FROM generate_series(2, 3) g",
                  {std::to_string(session.account)});
    // The proofs are inserted with SQL and not through the API, so the count on the account has to
    // be set by hand to match the two rows.
    db.sql().Exec("UPDATE accounts SET proven = 2 WHERE id = $1::bigint", {std::to_string(session.account)});
    EXPECT_EQ(client.Send("POST", "/v1/leaderboard/score", json{{"score", 9}}, session.token).json()["score"], 2);
    // A lower report never lowers the best.
    EXPECT_EQ(client.Send("POST", "/v1/leaderboard/score", json{{"score", 1}}, session.token).json()["score"], 2);
    // A negative score is refused as a bad request and not capped to 0.
    EXPECT_EQ(client.Send("POST", "/v1/leaderboard/score", json{{"score", -1}}, session.token).status, 400);

    const json history = client.Send("GET", "/v1/leaderboard/history", json(), session.token).json()["entries"];
    // The accepted reports 7, 9 and 1 each left an entry, the refused -1 none. The oldest comes
    // first, so the list starts with 0 and ends with 2.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0]["score"], 0);
    EXPECT_EQ(history[2]["score"], 2);
    EXPECT_TRUE(history[2]["at"].is_string());
}

}  // namespace
}  // namespace vorlix::server::test
