// Score reports, the leaderboard's listings and proofs.
#include <algorithm>

#include "server/ApiSupport.h"
#include "core/Direction.h"

namespace vorlix::server {

using nlohmann::json;
using namespace api;

namespace {
// Caps the work one proof can cause, since it is tested before the moves are parsed or handed to
// the prover.
constexpr std::size_t MAX_MOVES = 4096;
// Taken on each side, so a full answer holds up to 5 + 1 + 5 = 11 entries.
constexpr int AROUND_RADIUS = 5;

// One round trip: the account, then both sides walking the board's order (score down, then
// id) outward from it; LATERAL makes each side an index range scan from the account's key.
// side: 0 the account, -1 above, 1 below. The radius is written into the text, not bound:
// with a bound LIMIT the prepared statement's generic plan guesses a third of the board and
// joins it by a full scan of accounts, so PostgreSQL would plan every call afresh instead.
const std::string& AroundSql() {
    // Built once, on first use; C++ makes the initialization of a local static safe when several
    // threads arrive together.
    static const std::string sql = [] {
        const std::string limit = " LIMIT " + std::to_string(AROUND_RADIUS);
        // Negating the score turns the board's order into one ascending pair. For account 7 with
        // 50 points, account 3 with 50 is above, as (-50, 3) < (-50, 7), and account 9 with 50 is
        // below. The upper side sorts backwards so that LIMIT keeps the nearest rows, not the top
        // of the board. With no scores row, me is empty and so is the whole result.
        return "WITH me AS (SELECT account_id, score FROM scores WHERE account_id = $1::bigint) "
               "SELECT m.account_id, a.name, m.score, 0 FROM me m JOIN accounts a ON a.id = m.account_id "
               "UNION ALL "
               "SELECT u.account_id, a.name, u.score, -1 FROM me CROSS JOIN LATERAL ("
               " SELECT s.account_id, s.score FROM scores s"
               " WHERE (-s.score, s.account_id) < (-me.score, me.account_id)"
               " ORDER BY -s.score DESC, s.account_id DESC" + limit + ") u "
               "JOIN accounts a ON a.id = u.account_id "
               "UNION ALL "
               "SELECT d.account_id, a.name, d.score, 1 FROM me CROSS JOIN LATERAL ("
               " SELECT s.account_id, s.score FROM scores s"
               " WHERE (-s.score, s.account_id) > (-me.score, me.account_id)"
               " ORDER BY -s.score, s.account_id" + limit + ") d "
               "JOIN accounts a ON a.id = d.account_id";
    }();
    return sql;
}
}  // namespace

// A player may report any score in range, but the board shows no more than the account has proven;
// the highest report is kept apart in best_reported.
HttpResponse Api::ReportScore(Context& context) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto score = body->find("score");
    // The type is tested before the value is read. An unsigned number too big for int64 turns
    // negative in the conversion and fails the first comparison; the upper bound keeps the value
    // within the query's 32-bit integer.
    if (score == body->end() || !score->is_number_integer() || score->get<std::int64_t>() < 0 ||
        score->get<std::int64_t>() > 1'000'000'000) {
        return Error(400, "bad_score", "score: an integer from 0");
    }
    DbPool::Lease conn = mPool.Acquire();
    // With best_reported 80, proven 50 and score 50, a report of 70 leaves the score at 50. Once
    // proven is 90, the same report gives LEAST(GREATEST(80, 70), 90) = 80, so the earlier claim
    // counts. GREATEST with s.score keeps an update from lowering the score. Every accepted report
    // adds a history row, even when the score stays the same.
    const DbResult row = conn->Exec(
        "WITH a AS (SELECT proven FROM accounts WHERE id = $1::bigint), "
        "up AS (INSERT INTO scores AS s (account_id, score, best_reported) "
        "  SELECT $1::bigint, LEAST($2::integer, a.proven), $2::integer FROM a "
        "  ON CONFLICT (account_id) DO UPDATE SET "
        "    best_reported = GREATEST(s.best_reported, EXCLUDED.best_reported), "
        "    score = GREATEST(s.score, LEAST(GREATEST(s.best_reported, EXCLUDED.best_reported), "
        "                                    (SELECT proven FROM a))), "
        "    updated_at = now() "
        "  RETURNING s.score), "
        "h AS (INSERT INTO score_history (account_id, score) SELECT $1::bigint, score FROM up) "
        "SELECT up.score, a.proven FROM up, a",
        {std::to_string(context.claims.account), std::to_string(score->get<std::int64_t>())});
    // An unknown account leaves the first CTE empty, so nothing is inserted and no row comes back.
    if (row.rows() == 0) {
        return Error(404, "not_found", "no such account");
    }
    return JsonResponse(200, json{{"score", row.Int(0, 0)},
                                  {"proven", row.Int(0, 1)},
                                  {"reported", score->get<std::int64_t>()}});
}

// Rows [from, to) of (account_id, name, score) as entries with competition ranks (1, 2, 2, 4).
json Api::Entries(const DbResult& rows, int from, int to, const RankCache::Snapshot& ranks) {
    json entries = json::array();
    for (int i = from; i < to; ++i) {
        // A slice from the middle of the board can't show how many accounts stand above it, so the
        // rank is looked up in the snapshot by score.
        entries.push_back(json{{"rank", ranks.Rank(rows.Int(i, 2))},
                               {"accountId", rows.Int(i, 0)},
                               {"name", rows.Text(i, 1)},
                               {"score", rows.Int(i, 2)}});
    }
    return entries;
}

HttpResponse Api::Top(Context& context) {
    std::int64_t limit = 10;
    if (const std::string text = QueryValue(context.query, "limit"); !text.empty()) {
        const auto value = ParseId(text);
        // This check is also what allows the number to be joined into the SQL text below.
        if (!value || *value < 1 || *value > 100) {
            return Error(400, "bad_limit", "limit: 1 to 100");
        }
        limit = *value;
    }
    // The limit is written into the text for the reason AroundSql gives: a bound LIMIT's
    // generic plan is a parallel scan of the whole board (13 ms), so every call re-planned.
    // It is a checked integer from 1 to 100, so at most 100 statements are kept per connection.
    const std::string sql =
        "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = s.account_id "
        "ORDER BY -s.score, s.account_id LIMIT " + std::to_string(limit);
    DbPool::Lease conn = mPool.Acquire();
    const DbResult rows = conn->Exec(sql.c_str(), {});
    // The first rows of the board: ranks follow from the positions alone.
    json entries = json::array();
    std::int64_t rank = 0;
    for (int i = 0; i < rows.rows(); ++i) {
        // Equal scores keep the rank of the first of them: 90, 80, 80, 70 give 1, 2, 2, 4. This
        // holds only because the rows start at the top of the board.
        if (i == 0 || rows.Int(i, 2) != rows.Int(i - 1, 2)) {
            rank = i + 1;
        }
        entries.push_back(json{{"rank", rank},
                               {"accountId", rows.Int(i, 0)},
                               {"name", rows.Text(i, 1)},
                               {"score", rows.Int(i, 2)}});
    }
    // The total comes from the rank snapshot, not from the query above.
    return JsonResponse(200, json{{"entries", entries}, {"total", mRanks.Get()->total}});
}

HttpResponse Api::Around(Context& context) {
    std::int64_t account = context.claims.account;
    // A missing parameter means the same as "me": the account in the caller's token.
    if (const std::string text = QueryValue(context.query, "account"); !text.empty() && text != "me") {
        const auto value = ParseId(text);
        if (!value) {
            return Error(400, "bad_account", "account: an account id or me");
        }
        account = *value;
    }
    // The lease ends with the lambda, so the connection is back in the pool while the ranks are
    // fetched and the entries built.
    DbResult rows = [&] {
        DbPool::Lease conn = mPool.Acquire();
        return conn->Exec(AroundSql().c_str(), {std::to_string(account)});
    }();
    // The fourth column is 0 only on the account's own row. An unknown account and one without a
    // score both lack it, and both get an empty list with status 200.
    bool found = false;
    for (int i = 0; i < rows.rows(); ++i) {
        found = found || rows.Int(i, 3) == 0;
    }
    if (!found) {
        return JsonResponse(200, json{{"me", nullptr}, {"entries", json::array()}});
    }
    // Holding the pointer keeps this snapshot alive while it is read and gives every entry a rank
    // from the same one.
    const std::shared_ptr<const RankCache::Snapshot> ranks = mRanks.Get();
    json entries = Entries(rows, 0, rows.rows(), *ranks);
    // Board order, whatever order the union came back in.
    std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) {
        // Must match the SQL order, score down and then id up, or tied entries would be listed
        // differently here than in Top.
        return a["score"] != b["score"] ? a["score"] > b["score"] : a["accountId"] < b["accountId"];
    });
    json me;
    for (const json& entry : entries) {
        if (entry["accountId"] == account) {
            me = entry;
        }
    }
    return JsonResponse(200, json{{"me", me}, {"entries", entries}});
}

HttpResponse Api::History(Context& context) {
    std::int64_t limit = 100;
    if (const std::string text = QueryValue(context.query, "limit"); !text.empty()) {
        const auto value = ParseId(text);
        if (!value || *value < 1 || *value > 1000) {
            return Error(400, "bad_limit", "limit: 1 to 1000");
        }
        limit = *value;
    }
    DbPool::Lease conn = mPool.Acquire();
    // Descending ids with a limit pick the latest reports; the loop below walks them backwards so
    // the answer runs oldest first. With 250 reports and a limit of 100, the entries are reports
    // 151 to 250.
    const DbResult rows = conn->Exec(
        ("SELECT score, " + Iso("reported_at") +
         " FROM score_history WHERE account_id = $1::bigint ORDER BY id DESC LIMIT $2::integer")
            .c_str(),
        {std::to_string(context.claims.account), std::to_string(limit)});
    json entries = json::array();
    for (int i = rows.rows() - 1; i >= 0; --i) {
        entries.push_back(json{{"score", rows.Int(i, 0)}, {"at", rows.Text(i, 1)}});
    }
    return JsonResponse(200, json{{"entries", entries}});
}

// Checks run from cheap to costly: the body's shape, the level's range, the prover, and last the
// database, which decides whether the proof is new or came too soon.
HttpResponse Api::Prove(Context& context) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto level = body->find("level");
    const auto moves = body->find("moves");
    // Each end() test must stand before the dereference it guards.
    if (level == body->end() || !level->is_number_integer() || moves == body->end() ||
        !moves->is_array() || moves->size() > MAX_MOVES) {
        return Error(400, "bad_proof", "a proof is {level: integer, moves: [\"up\"|\"down\"|\"left\"|\"right\", ...]}");
    }
    std::vector<Coords> directions;
    directions.reserve(moves->size());
    for (const json& move : *moves) {
        // One unknown move refuses the whole proof; skipping it would check a different sequence
        // from the one sent.
        const std::optional<Coords> direction =
            move.is_string() ? ParseDirection(move.get_ref<const std::string&>()) : std::nullopt;
        if (!direction) {
            return Error(400, "bad_proof", "each move is \"up\", \"down\", \"left\" or \"right\"");
        }
        directions.push_back(*direction);
    }
    const std::int64_t levelNumber = level->get<std::int64_t>();
    // Compared as 64 bits, before the cast below: 4294967297 would otherwise narrow to level 1.
    if (levelNumber < 1 || levelNumber > mProver.maxLevel()) {
        mMetrics.ProofRefused("level_out_of_range");
        return Error(422, "level_out_of_range",
                     "levels 1 to " + std::to_string(mProver.maxLevel()) + " can be proven");
    }
    const ProofCheck check = mProver.Check(static_cast<std::int32_t>(levelNumber), directions);
    // Only a win on the very last move passes. A win with moves left over is refused under its own
    // reason, which serves as both metric label and error code.
    if (check.outcome != ProofOutcome::Won) {
        const char* reason =
            check.outcome == ProofOutcome::WonBeforeEnd ? "moves_after_win" : "moves_do_not_win";
        mMetrics.ProofRefused(reason);
        return Error(422, reason,
                     check.outcome == ProofOutcome::WonBeforeEnd
                         ? "the level is won before the last move"
                         : "the moves do not win the level");
    }
    DbPool::Lease conn = mPool.Acquire();
    // The prover's least playing time is scaled by the options before it is sent: 12 seconds at a
    // scale of 0.5 are passed as 6.
    const DbResult row = conn->Exec(
        "SELECT status, proven, score, wait_seconds FROM vorlix_prove($1::bigint, $2::integer, "
        "$3::integer, $4::double precision, $5::double precision)",
        {std::to_string(context.claims.account), std::to_string(levelNumber),
         std::to_string(directions.size()),
         std::to_string(check.leastSeconds * mOptions.playTimeScale),
         std::to_string(mOptions.playBudgetCap)});
    // This is a view of text held by row, so row must outlive it.
    const std::string_view status = row.Text(0, 0);
    if (status == "no_account") {
        return Error(404, "not_found", "no such account");
    }
    // The moves were already found to win, so the same proof can be sent again after the wait
    // given in the fourth column.
    if (status == "too_fast") {
        mMetrics.ProofRefused("too_fast");
        return WithRetryAfter(Error(429, "proof_too_fast",
                                    "proofs arrive faster than the levels can be played; send it later"),
                              row.Double(0, 3));
    }
    // Any other status is a success too: "new" is then false, and the account's proven level and
    // score are returned all the same.
    return JsonResponse(200, json{{"level", levelNumber},
                                  {"new", status == "new"},
                                  {"proven", row.Int(0, 1)},
                                  {"score", row.IsNull(0, 2) ? json(nullptr) : json(row.Int(0, 2))}});
}

}  // namespace vorlix::server
