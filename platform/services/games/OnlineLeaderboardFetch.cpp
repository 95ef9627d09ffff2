/*
 * Fills the content of a leaderboard screen through a chain of requests: Run sends the first, and
 * the handler of one answer starts the next, in the order top list, rows around the player,
 * history, link code. The handlers share one Fetch object, which their captures keep alive and
 * which carries the partial result forward. A step whose answer is unusable adds no rows and still
 * passes control on, so the caller's callback comes at the end of the chain with whatever was
 * gathered.
 */
#include "platform/services/games/OnlineLeaderboardFetch.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/base/Log.h"
#include "platform/services/games/OnlineAnswer.h"

namespace vorlix {
namespace {

using nlohmann::json;
using OnlineAnswer::Body;
using OnlineAnswer::Integer;

bool Entries(const json& body) {
    return body.is_object() && body.contains("entries") && body["entries"].is_array();
}

// "2026-12-26T01:31:07.417Z" as seconds since 1970; 0 when it is not such a time.
std::int64_t ParseTime(const std::string& text) {
    // Zeroed first, because strptime sets just the fields its format names and timegm reads others
    // too.
    std::tm parts{};
    // Nineteen characters reach exactly through the seconds, as in "2026-12-26T01:31:07". Parsing
    // stops there, so the ".417Z" after it is neither read nor checked.
    if (text.size() < 19 || ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts) == nullptr) {
        return 0;
    }
    return static_cast<std::int64_t>(::timegm(&parts));
}

// Holds `requests` by reference, so the object given to Run must outlive the whole chain of
// answers.
struct Fetch {
    OnlineRequests& requests;
    std::int64_t account;
    std::string name;
    std::function<void(OnlineLeaderboardFetch::Result)> done;
    OnlineLeaderboardFetch::Result result;
    // Account ids of the rows taken from the top list; Around uses them to leave out repeats.
    std::vector<std::int64_t> shown;
    bool offline = false;

    // Rank 3, name "Ann" and score 1200 on the player's own account give "> 3.  Ann   1200"; other
    // rows lack the "> ".
    std::string Row(const json& entry) const {
        const bool me = Integer(entry, "accountId") == account;
        return std::string(me ? "> " : "") + std::to_string(Integer(entry, "rank").value_or(0)) +
               ".  " + entry.value("name", std::string("?")) + "   " +
               std::to_string(Integer(entry, "score").value_or(0));
    }
};

// Moves the result out, so it may run once per fetch; each path through Link reaches it once.
void Finish(const std::shared_ptr<Fetch>& fetch) {
    fetch->done(std::move(fetch->result));
}

void Link(const std::shared_ptr<Fetch>& fetch) {
    if (fetch->offline) {
        fetch->result.content.note = OnlineLeaderboardFetch::OFFLINE_NOTE;
        return Finish(fetch);
    }
    fetch->requests.Send({"POST", "/v1/link", "{}", ""}, [fetch](const OnlineResponse& link) {
        const json code = Body(link);
        if (link.status == 201 && code.is_object() && code.contains("code") &&
            code["code"].is_string()) {
            fetch->result.content.note =
                OnlineLeaderboardFetch::LINK_NOTE + code["code"].get<std::string>();
        }
        Finish(fetch);
    });
}

void History(const std::shared_ptr<Fetch>& fetch) {
    fetch->requests.Send(
        {"GET", "/v1/leaderboard/history?limit=1000", "", ""}, [fetch](const OnlineResponse& got) {
            const json body = Body(got);
            if (got.status == 200 && Entries(body)) {
                for (const json& entry : body["entries"]) {
                    // An entry without an integer score is skipped, while one with an unreadable
                    // time is kept with time 0.
                    if (auto score = Integer(entry, "score")) {
                        fetch->result.content.history.push_back(
                            {std::string(), fetch->name, *score, ParseTime(entry.value("at", ""))});
                    }
                }
            }
            Link(fetch);
        });
}

void Around(const std::shared_ptr<Fetch>& fetch) {
    fetch->requests.Send({"GET", "/v1/leaderboard/around", "", ""}, [fetch](const OnlineResponse& got) {
        const json body = Body(got);
        if (got.status == 200 && Entries(body)) {
            // The "..." row separates the top list from the first row not yet shown. With ranks 1
            // to 10 shown and 57 to 61 arriving, it goes in once, before 57; with no top rows
            // there is nothing to separate.
            bool gap = !fetch->shown.empty();
            for (const json& entry : body["entries"]) {
                const std::int64_t id = Integer(entry, "accountId").value_or(0);
                if (std::find(fetch->shown.begin(), fetch->shown.end(), id) != fetch->shown.end()) {
                    continue;
                }
                if (gap) {
                    fetch->result.content.rows.push_back("...");
                    gap = false;
                }
                fetch->result.content.rows.push_back(fetch->Row(entry));
            }
            if (body.contains("me") && body["me"].is_object()) {
                fetch->result.rank = Integer(body["me"], "rank");
                // The server's score replaces the `best` given to Run, which otherwise stays.
                if (auto score = Integer(body["me"], "score")) {
                    fetch->result.content.best = score;
                }
            }
        }
        History(fetch);
    });
}

}  // namespace

void OnlineLeaderboardFetch::Run(OnlineRequests& requests, std::int64_t account,
                                 const std::string& name, std::optional<std::int64_t> best,
                                 std::function<void(Result)> done) {
    auto fetch = std::make_shared<Fetch>(Fetch{requests, account, name, std::move(done), {}, {}, false});
    fetch->result.content.player = name;
    fetch->result.content.best = best;
    requests.Send({"GET", "/v1/leaderboard/top?limit=10", "", ""}, [fetch](const OnlineResponse& top) {
        const json body = Body(top);
        if (top.status == 200 && Entries(body)) {
            for (const json& entry : body["entries"]) {
                fetch->result.content.rows.push_back(fetch->Row(entry));
                fetch->shown.push_back(Integer(entry, "accountId").value_or(0));
            }
        } else {
            // Being offline does not end the chain: it only makes Link write the offline note
            // instead of asking for a code.
            fetch->offline = top.unavailable();
            Log::Warning("Leaderboard: the leaderboard cannot be read (HTTP " +
                         std::to_string(top.status) + ")");
        }
        Around(fetch);
    });
}

}  // namespace vorlix
