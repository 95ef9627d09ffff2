// Proven scores: wins replayed with the game's own levels and rules.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Direction.h"
#include "levels/LevelSolver.h"
#include "levels/LevelSupply.h"
#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

using nlohmann::json;

// Reads the baked seeds from the source tree, or from the current directory when VORLIX_SOURCE_DIR
// is unset. A failed load yields a default-constructed table instead of an error.
BakeLevelData Table() {
    const char* source = std::getenv("VORLIX_SOURCE_DIR");
    BakeLevelDataLoad load = BakeLevelData::Load(std::string(source ? source : ".") + "/assets/baked_seeds.json");
    return load.ok() ? std::move(*load.data) : BakeLevelData();
}

// A winning move list for a level, as the game would record it.
json Solution(std::int32_t levelID) {
    DeliveredLevel level = LevelSupply::Deliver(levelID, Table());
    std::vector<Coords> moves;
    // The solution recorded with the level is preferred; the solver runs only when there is none
    // or it is empty. If the solver finds nothing either, the result is an empty list, which
    // callers have to check.
    if (level.model->solution() && !level.model->solution()->empty()) {
        moves = *level.model->solution();
    } else {
        moves = LevelSolver::Solve(*level.model).solution;
    }
    // Starts as an explicit array so that a level without moves gives [] and not null.
    json names = json::array();
    for (const Coords move : moves) {
        names.push_back(std::string(DirectionName(move)));
    }
    return names;
}

json Proof(std::int32_t level, const json& moves) {
    return json{{"level", level}, {"moves", moves}};
}

TEST(ServerProofs, RealWinsAreAcceptedAndEverythingElseRefused) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("proofs");
    // The play-time scale of 0 lets proofs through straight after sign-in, which the default
    // refuses (see the next test). The level limit of 5000 is what makes 5001 out of range below.
    ServerProcess server(db.conninfo(), {"--play-time-scale", "0", "--max-level", "5000"});
    HttpClient client = server.Client();
    const Session session = SignIn(client, "prover");

    // A handcrafted level (solved here) and a generated one (its recorded solution).
    for (const std::int32_t level : {1, 7, 12, 321}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const json moves = Solution(level);
        // Guards the cases below as well: level 12 is in this list, so its solution is known to
        // have a last move to remove.
        ASSERT_FALSE(moves.empty());
        const Reply accepted = client.Send("POST", "/v1/proofs", Proof(level, moves), session.token);
        ASSERT_EQ(accepted.status, 200) << accepted.body;
        EXPECT_TRUE(accepted.json()["new"].get<bool>());
        // The same level again costs nothing and counts once.
        const Reply again = client.Send("POST", "/v1/proofs", Proof(level, moves), session.token);
        EXPECT_EQ(again.status, 200);
        EXPECT_FALSE(again.json()["new"].get<bool>());
    }
    // Four levels were sent twice each, so the count must be 4 and not 8.
    EXPECT_EQ(client.Send("GET", "/v1/accounts/me", json(), session.token).json()["proven"], 4);

    json unfinished = Solution(12);
    unfinished.erase(unfinished.size() - 1);
    // The solution already wins, so the extra "up" comes after the end of the game. It needs an
    // error code of its own, because the moves before it are valid.
    json pastTheWin = Solution(12);
    pastTheWin.push_back("up");
    // This works only while the solution of level 12 does not also win when played backwards.
    // Check that if the level or its solution changes.
    json wrong = Solution(12);
    std::reverse(wrong.begin(), wrong.end());
    // Each row is a label, the body, the expected status and the expected error code. Proofs that
    // are well formed but do not hold get 422; bodies that cannot be read as a proof get 400.
    const std::vector<std::tuple<std::string, json, int, std::string>> refused{
        {"unfinished", Proof(12, unfinished), 422, "moves_do_not_win"},
        {"no moves", Proof(13, json::array()), 422, "moves_do_not_win"},
        {"another level's win", Proof(13, Solution(12)), 422, "moves_do_not_win"},
        {"wrong order", Proof(12, wrong), 422, "moves_do_not_win"},
        {"a move after the win", Proof(12, pastTheWin), 422, "moves_after_win"},
        {"level 0", Proof(0, Solution(12)), 422, "level_out_of_range"},
        {"past the last level", Proof(5001, Solution(12)), 422, "level_out_of_range"},
        {"unknown direction", Proof(12, json{"north"}), 400, "bad_proof"},
        {"moves not a list", json{{"level", 12}, {"moves", "up"}}, 400, "bad_proof"},
    };
    for (const auto& [what, body, status, code] : refused) {
        const Reply reply = client.Send("POST", "/v1/proofs", body, session.token);
        EXPECT_EQ(reply.status, status) << what << ": " << reply.body;
        EXPECT_EQ(reply.json()["error"], code) << what;
    }
    // Still the 4 from before: no refused proof may add to the count.
    EXPECT_EQ(client.Send("GET", "/v1/accounts/me", json(), session.token).json()["proven"], 4);
    // The 4 is the number of rows above with moves_do_not_win: unfinished, no moves, another
    // level's win and wrong order. Adding such a row means raising this number too.
    const std::string metrics = client.Send("GET", "/metrics").body;
    EXPECT_NE(metrics.find("vorlix_proofs_refused_total{reason=\"moves_do_not_win\"} 4"), std::string::npos)
        << metrics;
}

TEST(ServerProofs, ProofsCannotArriveFasterThanTheLevelsCanBePlayed) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("tooFast");
    // Runs without --play-time-scale, so the server's normal pace applies.
    ServerProcess server(db.conninfo());
    HttpClient client = server.Client();
    const Session session = SignIn(client, "speedy");
    const json moves = Solution(12);
    // Signed in a moment ago: no level can have been played yet.
    const Reply early = client.Send("POST", "/v1/proofs", Proof(12, moves), session.token);
    EXPECT_EQ(early.status, 429) << early.body;
    EXPECT_EQ(early.json()["error"], "proof_too_fast");
    // std::stoi throws if the header is absent or not a number, so this also checks that the wait
    // is given in whole seconds. At least 1 keeps a client from retrying at once.
    EXPECT_GE(std::stoi(early.header("Retry-After")), 1);

    // Four seconds of play banked (as after offline play): one level's proof goes through,
    // and the next finds the bank empty.
    db.sql().Exec("UPDATE accounts SET play_budget = 4.0, play_budget_at = now() WHERE id = $1::bigint",
                  {std::to_string(session.account)});
    // The same proof that was refused a moment ago: the refusal must not have used up the level.
    const Reply first = client.Send("POST", "/v1/proofs", Proof(12, moves), session.token);
    EXPECT_EQ(first.status, 200) << first.body;
    // Uses another level on purpose. Level 12 is proven by now, and a repeat is accepted without
    // cost, so it would not show that the budget is spent.
    const Reply second = client.Send("POST", "/v1/proofs", Proof(13, Solution(13)), session.token);
    EXPECT_EQ(second.status, 429) << second.body;
}

}  // namespace
}  // namespace vorlix::server::test
