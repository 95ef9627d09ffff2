/*
 * Runs the online game services inside a headless engine against a server held in memory, covering
 * sign-in, win proofs, scores, saved games and the leaderboard screen. A test queues answers by
 * route, calls the services, runs frames so that requests and callbacks can finish, and then
 * checks the callback results, the services' status, the files on disk and the requests the server
 * recorded. Answers have to be queued before the frames in which they are asked for, since a route
 * with an empty queue counts as unreachable.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/games/OnlineFiles.h"
#include "platform/services/games/OnlineGameServices.h"
#include "platform/ui/Text.h"
#include "tests/platform/TempFolder.h"

namespace vorlix {
namespace {

using nlohmann::json;
// The save routes below spell this name out, so a change here has to be made in them too.
constexpr const char* SAVE = "Vorlix_SavedGame";

// A server in memory, answering on the services' worker thread: the test queues answers for
// a route ("POST /v1/proofs"); a route without one answers as unreachable (or `down` makes
// every one so). What was asked is recorded.
class FakeServer final : public BlockingOnlineTransport {
public:
    // One request as it arrived; body is JSON null when the request had none.
    struct Seen {
        std::string route;
        json body;
        std::string token;
    };

    // Each queued answer serves one request, in the order queued, so a route asked twice needs
    // two. The lock is needed because Send may run on another thread.
    void Answer(const std::string& route, int status, json body = json::object(), double retry = 0) {
        const std::lock_guard<std::mutex> lock(mMutex);
        mAnswers[route].push_back({status, body.dump(), retry, ""});
    }
    // Queued answers stay in place while the server is down, because Send returns before it takes
    // one.
    void setDown(bool down) {
        const std::lock_guard<std::mutex> lock(mMutex);
        mDown = down;
    }
    // Returns a copy, so a test can walk the list while further requests are being recorded.
    std::vector<Seen> seen() {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }
    // Takes no lock itself: seen() locks the same mutex, which is not recursive.
    std::vector<std::string> routes() {
        std::vector<std::string> names;
        for (const Seen& seen : seen()) names.push_back(seen.route);
        return names;
    }

    OnlineResponse Send(const OnlineRequest& request, const std::atomic<bool>&) override {
        const std::lock_guard<std::mutex> lock(mMutex);
        const std::string route = request.method + " " + request.path;
        // Recorded before the outcome is decided, so attempts that fail as unreachable are seen
        // too. Empty text is not valid JSON and would make parse throw, hence the "null".
        mSeen.push_back({route, json::parse(request.body.empty() ? "null" : request.body), request.token});
        // An unknown route gets an empty queue here and so falls into the unreachable case.
        auto& queue = mAnswers[route];
        if (mDown || queue.empty()) {
            OnlineResponse none;
            none.error = "Connection refused";
            return none;
        }
        OnlineResponse answer = queue.front();
        queue.pop_front();
        return answer;
    }

private:
    std::mutex mMutex;
    std::map<std::string, std::deque<OnlineResponse>> mAnswers;
    std::vector<Seen> mSeen;
    bool mDown = false;
};

// The page's kind of transport: Start returns before the answer, which comes later on the
// thread that asked (here the test's, between frames). The answers are the fake server's.
class LaterAnswers final : public OnlineTransport {
public:
    explicit LaterAnswers(FakeServer& server) : mServer(server) {}

    void Start(const OnlineRequest& request, const std::atomic<bool>& cancel, Answer answer) override {
        // The answer is taken from the server's queue at once and only its delivery waits, so a
        // later setDown or Answer does not change a response already held.
        OnlineResponse response = mServer.Send(request, cancel);
        const std::lock_guard<std::mutex> lock(mMutex);
        mHeld.emplace_back(std::move(answer), std::move(response));
    }
    // Hands on the answers held so far, in the order asked; how many.
    std::size_t Release() {
        // The list is swapped out under the lock and the callbacks run after it is released. A
        // callback may start another request, which would otherwise block on this mutex and grow
        // the vector being walked; its answer waits for the next Release.
        std::vector<std::pair<Answer, OnlineResponse>> held;
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            held.swap(mHeld);
        }
        for (auto& [answer, response] : held) answer(std::move(response));
        return held.size();
    }

private:
    // Not owned: the server has to outlive the transport.
    FakeServer& mServer;
    std::mutex mMutex;
    std::vector<std::pair<Answer, OnlineResponse>> mHeld;
};

// A sign-in or refresh answer, with the expiry in seconds since the epoch and a day ahead by
// default. The refresh token follows from the token, so Session("old") is recognised later by
// "r-old".
json Session(const std::string& token, std::int64_t expiresIn = 86400) {
    return {{"accountId", 7}, {"deviceId", 1}, {"name", "Ann"}, {"token", token},
            {"expiresAt", std::time(nullptr) + expiresIn}, {"refreshToken", "r-" + token}};
}

class OnlineGameServicesTest : public ::testing::Test {
protected:
    OnlineGameServicesTest() {
        auto transport = std::make_unique<FakeServer>();
        // The raw pointer is taken before the transport is moved into the services, since the
        // unique_ptr is empty afterwards.
        server = transport.get();
        services = &engine.AddSystem(std::make_unique<OnlineGameServices>(
            OnlineGameServices::Settings{"http://server", folder.path(), "Ann", ""}, std::move(transport)));
        services->Initialize({true});
        services->setWaitForRequests(true);
    }

    // Tests whose work takes several requests one after another pass a larger count.
    void Frames(int count = 4) {
        for (int i = 0; i < count; ++i) runner.RunFrame();
    }

    // An empty result means that the callback did not run within the frames, which is kept apart
    // from a sign-in that answered false.
    std::optional<bool> SignIn() {
        std::optional<bool> answer;
        services->Authenticate([&answer](bool success) { answer = success; });
        Frames();
        return answer;
    }

    // Declaration order matters: the runner is built from the engine and destroyed before it, and
    // the folder is still there while the engine is torn down.
    LogCapture quiet;
    testing::TempFolder folder{"online"};
    Engine engine;
    HeadlessRunner runner{engine};
    FakeServer* server = nullptr;
    OnlineGameServices* services = nullptr;
};

TEST_F(OnlineGameServicesTest, AnUnreachableServerFailsTheSignInAndWinsWaitOnDiskUntilItAnswers) {
    // Down: the sign-in fails (the game's failure path), the key is made all the same.
    const std::optional<bool> offline = SignIn();
    // Fatal on failure, because the next line dereferences the optional.
    ASSERT_TRUE(offline.has_value());
    EXPECT_FALSE(*offline);
    EXPECT_FALSE(services->authenticated());
    struct stat key {};
    ASSERT_EQ(::stat((folder.path() / "online" / "device-key").c_str(), &key), 0);
    // The mask drops the file type bits; 0600 lets the owner alone read and write the key.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    // Entry 0 is the failed sign-in, recorded although it got no answer.
    const std::string deviceKey = server->seen().at(0).body["deviceKey"];
    EXPECT_EQ(deviceKey.size(), 43u);

    services->ReportWin(1, {"up"});
    services->ReportWin(2, {"up", "right", "up"});
    services->ReportWin(3, {"down"});
    Frames();
    std::string error;
    // A fresh OnlineFiles reads the folder again, so the count comes from disk and not from the
    // services' memory.
    EXPECT_EQ(OnlineFiles(folder.path()).ReadProofs(error).size(), 3u);
    EXPECT_EQ(services->status().pendingProofs, 3u);

    // Up: the same key signs in; the proofs go in order; a refused one is dropped, a proof
    // the server finds too fast waits its Retry-After.
    server->Answer("POST /v1/auth/device", 200, Session("t1"));
    // Four answers for three proofs: level 1 takes the 200, level 2 the 422, level 3 the 429 and,
    // on its second try, the last 200.
    server->Answer("POST /v1/proofs", 200, {{"level", 1}, {"score", nullptr}});
    server->Answer("POST /v1/proofs", 422, {{"error", "moves_do_not_win"}});
    server->Answer("POST /v1/proofs", 429, {{"error", "proof_too_fast"}}, 5);
    server->Answer("POST /v1/proofs", 200, {{"level", 3}, {"score", 2}});
    // The test never asks for the rank; the services fetch it themselves.
    server->Answer("GET /v1/leaderboard/around", 200, {{"me", {{"rank", 4}, {"score", 2}}}});
    EXPECT_EQ(SignIn(), std::optional<bool>(true));
    // Entry 1 being the second sign-in also shows that the three wins sent nothing while signed
    // out.
    EXPECT_EQ(server->seen().at(1).body["deviceKey"], deviceKey);
    Frames(4);
    EXPECT_EQ(services->status().pendingProofs, 1u);  // level 3, waiting 5 s
    // Just past the 5 s that came with the 429.
    runner.RunSeconds(5.5);
    EXPECT_EQ(services->status().pendingProofs, 0u);
    EXPECT_EQ(services->status().rank, std::optional<std::int64_t>(4));
    EXPECT_EQ(services->lastReportedScore(), std::optional<std::int64_t>(2));
    EXPECT_EQ(OnlineFiles(folder.path()).ReadProofs(error).size(), 0u);
    std::vector<int> levels;
    for (const auto& seen : server->seen()) {
        if (seen.route == "POST /v1/proofs") {
            EXPECT_EQ(seen.token, "t1");
            levels.push_back(seen.body["level"]);
        }
    }
    // Level 2 appears once, as a refused proof is not retried; level 3 appears twice.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 3}));
}

TEST_F(OnlineGameServicesTest, AnExpiredTokenIsRefreshedAndTheRequestTriedOnceMore) {
    server->Answer("POST /v1/auth/device", 200, Session("old"));
    ASSERT_EQ(SignIn(), std::optional<bool>(true));
    // The score route is asked twice: the first request takes this 401, and the repeat after the
    // refresh takes the 200.
    server->Answer("POST /v1/leaderboard/score", 401, {{"error", "token_expired"}});
    server->Answer("POST /v1/auth/refresh", 200, Session("new"));
    server->Answer("POST /v1/leaderboard/score", 200, {{"score", 5}});
    std::optional<bool> stored;
    services->ReportScore(5, "board", [&](bool success) { stored = success; });
    Frames(6);
    EXPECT_EQ(stored, std::optional<bool>(true));
    std::vector<std::string> tokens;
    for (const auto& seen : server->seen()) {
        if (seen.route == "POST /v1/leaderboard/score") {
            tokens.push_back(seen.token);
        }
        if (seen.route == "POST /v1/auth/refresh") {
            EXPECT_EQ(seen.body["refreshToken"], "r-old");
        }
    }
    // Exactly two entries: one repeat, carrying the new token.
    EXPECT_EQ(tokens, (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(services->lastReportedScore(), std::optional<std::int64_t>(5));
}

TEST_F(OnlineGameServicesTest, ACommitWrittenOverElsewhereGoesToTheResolverWithBothVersions) {
    server->Answer("POST /v1/auth/device", 200, Session("t"));
    ASSERT_EQ(SignIn(), std::optional<bool>(true));
    const auto b64 = [](SavedGameData data) { return OnlineFiles::Base64(data); };
    server->Answer("GET /v1/accounts/me/saves/Vorlix_SavedGame", 200,
                   {{"version", 3}, {"data", b64({9, 0, 0, 0})}, {"device", "other"}});
    std::optional<SavedGameMetadata> game;
    // Clears the last result first, so an open that fails leaves game empty. A conflict is
    // recorded as a pair and settled in favour of the second version, the unmerged one.
    const auto open = [&](std::vector<std::pair<SavedGameData, SavedGameData>>* conflicts) {
        game.reset();
        services->OpenWithManualConflictResolution(
            SAVE, DataSource::ReadCacheOrNetwork, true,
            [conflicts](SavedGameConflictResolver resolver, SavedGameMetadata, SavedGameData a,
                        SavedGameMetadata unmerged, SavedGameData b) {
                conflicts->push_back({a, b});
                resolver.ChooseMetadata(unmerged);
            },
            [&](SavedGameRequestStatus status, SavedGameMetadata opened) {
                if (status == SavedGameRequestStatus::Success) game = opened;
            });
        Frames(10);
    };
    std::vector<std::pair<SavedGameData, SavedGameData>> conflicts;
    open(&conflicts);
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->version, 3);

    // Another device wrote version 4 meanwhile: the commit is refused and waits here.
    server->Answer("PUT /v1/accounts/me/saves/Vorlix_SavedGame", 409, {{"error", "version_conflict"}});
    std::optional<SavedGameRequestStatus> written;
    // The metadata still says version 3, and that is the version the PUT has to carry for the
    // server to notice the clash.
    services->CommitUpdate(*game, {}, {14, 0, 0, 0},
                           [&](SavedGameRequestStatus status, SavedGameMetadata) { written = status; });
    Frames();
    EXPECT_EQ(written, std::optional<SavedGameRequestStatus>(SavedGameRequestStatus::ConflictPending));
    // A refused commit closes the game all the same; its data is kept as a pending save.
    EXPECT_FALSE(services->IsOpen(*game));
    EXPECT_EQ(services->status().pendingSaves, 1u);
    EXPECT_EQ(server->seen().back().body["version"], 3);

    // The next open offers both versions' data; this machine's is chosen and written over 4.
    server->Answer("GET /v1/accounts/me/saves/Vorlix_SavedGame", 200,
                   {{"version", 4}, {"data", b64({12, 0, 0, 0})}});
    server->Answer("GET /v1/accounts/me/saves/Vorlix_SavedGame", 200,
                   {{"version", 4}, {"data", b64({12, 0, 0, 0})}});
    // The PUT's answer and the GET after it agree on version 5 and on the chosen data.
    server->Answer("PUT /v1/accounts/me/saves/Vorlix_SavedGame", 200, {{"version", 5}});
    server->Answer("GET /v1/accounts/me/saves/Vorlix_SavedGame", 200,
                   {{"version", 5}, {"data", b64({14, 0, 0, 0})}});
    open(&conflicts);
    // The list is not cleared between the two opens, so a size of 1 also shows that the first met
    // no conflict.
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].first, (SavedGameData{12, 0, 0, 0}));
    EXPECT_EQ(conflicts[0].second, (SavedGameData{14, 0, 0, 0}));
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->version, 5);
    EXPECT_EQ(services->status().pendingSaves, 0u);
    EXPECT_EQ(services->Peek(SAVE), (SavedGameData{14, 0, 0, 0}));
    const auto seen = server->seen();
    // Ends up holding the last PUT's version: the refused commit sent 3, the resolved one 4.
    std::int64_t putVersion = -1;
    for (const auto& request : seen) {
        if (request.route == "PUT /v1/accounts/me/saves/Vorlix_SavedGame") putVersion = request.body["version"];
    }
    EXPECT_EQ(putVersion, 4);
}

TEST_F(OnlineGameServicesTest, TheLeaderboardScreenListsTheTopAndTheNeighbourhoodOrSaysItIsOffline) {
    server->Answer("POST /v1/auth/device", 200, Session("t"));
    ASSERT_EQ(SignIn(), std::optional<bool>(true));
    const auto entry = [](int rank, int account, const char* name, int score) {
        return json{{"rank", rank}, {"accountId", account}, {"name", name}, {"score", score}};
    };
    // The query string is part of the route, so a different limit would find no answer and look
    // like an unreachable server.
    server->Answer("GET /v1/leaderboard/top?limit=10", 200,
                   {{"entries", {entry(1, 3, "Bo", 50), entry(2, 4, "Cy", 40)}}, {"total", 30}});
    // Account 7 is the one Session signs in, which is why its row is marked with ">".
    server->Answer("GET /v1/leaderboard/around", 200,
                   {{"me", entry(20, 7, "Ann", 9)},
                    {"entries", {entry(19, 5, "Di", 10), entry(20, 7, "Ann", 9)}}});
    server->Answer("GET /v1/leaderboard/history?limit=1000", 200,
                   {{"entries", {{{"score", 9}, {"at", "2026-12-26T01:31:07.417Z"}}}}});
    server->Answer("POST /v1/link", 201, {{"code", "Q5HXTRB4"}});
    services->ShowLeaderboardUI("board");
    Frames(8);
    ASSERT_TRUE(services->leaderboardOpen());
    // Looks the label up anew on each call, as the screen is closed and opened again. A missing
    // object or label reads "(none)", so it fails a comparison instead of crashing, and can also
    // be checked for.
    const auto text = [this](const char* name) {
        GameObject* object = engine.FindObject(name);
        const Text* label = object ? object->GetComponent<Text>() : nullptr;
        return label ? label->text() : std::string("(none)");
    };
    EXPECT_EQ(text("Best"), "9");
    EXPECT_EQ(text("Row0"), "1.  Bo   50");
    // Ranks 1 and 2 fill rows 0 and 1, and the neighbourhood starts at 19, so this row marks the
    // gap and Ann lands in row 4.
    EXPECT_EQ(text("Row2"), "...");
    EXPECT_EQ(text("Row4"), "> 20.  Ann   9");
    EXPECT_EQ(text("Note"), "Link a device: Q5HXTRB4");
    EXPECT_EQ(services->status().rank, std::optional<std::int64_t>(20));
    services->CloseLeaderboardUI();
    Frames(2);

    // The server gone: the screen opens all the same and says why it is empty.
    server->setDown(true);
    services->ShowLeaderboardUI("board");
    Frames(8);
    ASSERT_TRUE(services->leaderboardOpen());
    EXPECT_EQ(text("Note"), "Offline: the leaderboard cannot be reached now");
    EXPECT_EQ(text("Row0"), "(none)");
}

TEST_F(OnlineGameServicesTest, AnswersThatComeAfterTheRequestReturnedSignInAndCarryTheProofs) {
    // Declared before the engine and so destroyed after it, because the transport that the
    // engine's services hold refers to this server.
    FakeServer answers;
    auto later = std::make_unique<LaterAnswers>(answers);
    LaterAnswers* held = later.get();
    Engine pageEngine;
    HeadlessRunner pageRunner{pageEngine};
    // A second set of services in a folder of its own, since the fixture's uses the blocking
    // transport and keeps its files beside this one.
    auto& page = pageEngine.AddSystem(std::make_unique<OnlineGameServices>(
        OnlineGameServices::Settings{"http://server", folder.path() / "page", "Ann", ""}, std::move(later)));
    page.Initialize({true});
    page.setWaitForRequests(true);
    answers.Answer("POST /v1/auth/device", 200, Session("t1"));
    answers.Answer("POST /v1/proofs", 200, {{"level", 1}, {"score", nullptr}});

    std::optional<bool> signedIn;
    page.Authenticate([&signedIn](bool success) { signedIn = success; });
    for (int i = 0; i < 4; ++i) pageRunner.RunFrame();
    EXPECT_FALSE(signedIn.has_value());  // asked, and nothing has come back
    // One answer held: the sign-in was asked once, however many frames passed.
    EXPECT_EQ(held->Release(), 1u);
    for (int i = 0; i < 2; ++i) pageRunner.RunFrame();
    EXPECT_EQ(signedIn, std::optional<bool>(true));

    page.ReportWin(1, {"up"});
    // Each round hands on what was asked in earlier frames and then runs one more. The limit of 20
    // makes a proof that never settles fail the check below instead of hanging the test.
    for (int i = 0; i < 20 && page.status().pendingProofs != 0; ++i) {
        held->Release();
        pageRunner.RunFrame();
    }
    EXPECT_EQ(page.status().pendingProofs, 0u);
    // A count of 0 would also hold if the win had never been stored, so the request itself is
    // looked for.
    const std::vector<std::string> routes = answers.routes();
    EXPECT_NE(std::find(routes.begin(), routes.end(), "POST /v1/proofs"), routes.end());
}

}  // namespace
}  // namespace vorlix
