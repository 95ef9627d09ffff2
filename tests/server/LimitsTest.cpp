// Limits and the service's own endpoints: bodies, JSON depth and strings, rate limits, CORS,
// the configuration document, analytics batches, health and a graceful stop.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

using nlohmann::json;

// Shares one database and one server process among the tests of the suite, since starting them for
// each test would be slow. State therefore carries over from test to test: each one that signs in
// uses an account name of its own, so that it does not use up another's rate limit, and
// configuration changes stay in place.
class ServerLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a database both pointers stay null, and SetUp keeps the tests from reaching
        // them.
        if (!TestDatabase::Available()) {
            return;
        }
        sDb = new TestDatabase("limits");
        sServer = new ServerProcess(sDb->conninfo(), {"--cors-origin", "https://play.example.test",
                                                      "--rate-account", "5:10"});
    }
    static void TearDownTestSuite() {
        // The server goes first because it works on the database.
        delete sServer;
        delete sDb;
        sServer = nullptr;
        sDb = nullptr;
    }
    void SetUp() override { VORLIX_REQUIRE_DATABASE(); }

    static inline TestDatabase* sDb = nullptr;
    static inline ServerProcess* sServer = nullptr;
};

// Gives that many arrays inside each other: Nested(2) is "[[]]".
std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST_F(ServerLimits, BodiesDepthAndStringsHaveLimits) {
    HttpClient client = sServer->Client();
    const Session session = SignIn(client, "limits");
    const auto post = [&](const std::string& body) {
        return client.Send("POST", "/v1/events", body, {{"Authorization", "Bearer " + session.token}});
    };
    // The padding alone is 256 KiB, so the body as a whole is larger than that.
    const std::string big = "{\"events\":[], \"pad\":\"" + std::string(256 * 1024, 'x') + "\"}";
    EXPECT_EQ(post(big).status, 413);
    // The connection that was refused is closed; a new request works.
    EXPECT_EQ(client.Send("GET", "/healthz").status, 200);
    // Bodies that probe a limit mostly carry a valid empty events list, so that only the limit can
    // be the reason for a refusal. The enclosing object counts as one level: 14 arrays make depth
    // 15, which passes, and 16 make depth 17, which does not. The body with 100,000 arrays is
    // about 200 KB, smaller than the one refused with 413, so its 400 comes from the depth.
    const std::vector<std::tuple<std::string, std::string, int>> cases{
        {"depth 15", "{\"events\":[], \"x\":" + Nested(14) + "}", 200},
        {"depth 17", "{\"events\":[], \"x\":" + Nested(16) + "}", 400},
        {"depth 100000", "{\"x\":" + Nested(100000) + "}", 400},
        {"long string", "{\"events\":[], \"x\":\"" + std::string(90'001, 'y') + "\"}", 400},
        {"long key", "{\"" + std::string(90'001, 'k') + "\":1}", 400},
        {"not JSON", "{events", 400},
        {"not an object", "[1]", 400},
    };
    for (const auto& [what, body, status] : cases) {
        EXPECT_EQ(post(body).status, status) << what;
    }
}

// Sends 30 requests in a row for one account and expects at least 10 refusals, which leaves room
// for up to 20 that are let through while the loop runs.
TEST_F(ServerLimits, AnAccountOverItsRateGets429WithRetryAfter) {
    HttpClient client = sServer->Client();
    const Session session = SignIn(client, "busy");
    int limited = 0;
    std::string retryAfter;
    for (int i = 0; i < 30; ++i) {
        const Reply reply = client.Send("GET", "/v1/accounts/me", json(), session.token);
        if (reply.status == 429) {
            ++limited;
            retryAfter = reply.header("Retry-After");
        } else {
            EXPECT_EQ(reply.status, 200);
        }
    }
    EXPECT_GE(limited, 10);
    // Clients are told to wait at least one second; 0 would invite an immediate retry.
    EXPECT_GE(std::stoi(retryAfter), 1);
    // Another account is not held back by this one.
    const Session other = SignIn(client, "calm");
    EXPECT_EQ(client.Send("GET", "/v1/accounts/me", json(), other.token).status, 200);
}

// Runs a server of its own, because the limit applies to the address and every test connects from
// the same one. Under the limit "1:5", the first 5 of the 8 quick requests pass and 3 are refused.
TEST(ServerLimitsAddress, AnAddressOverItsRateGets429) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("address");
    ServerProcess server(db.conninfo(), {"--rate-address", "1:5"});
    HttpClient client = server.Client();
    std::vector<int> statuses;
    for (int i = 0; i < 8; ++i) {
        statuses.push_back(client.Send("GET", "/v1/config").status);
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 5);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 3);
    // Health checks are never limited: the balancer must always see the replica.
    EXPECT_EQ(client.Send("GET", "/healthz").status, 200);
}

TEST_F(ServerLimits, OnlyTheConfiguredPageOriginMayReadAnswers) {
    HttpClient client = sServer->Client();
    const Reply allowed = client.Send("GET", "/v1/config", "", {{"Origin", "https://play.example.test"}});
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "https://play.example.test");
    const Reply other = client.Send("GET", "/v1/config", "", {{"Origin", "https://evil.example.test"}});
    // The header lookup gives an empty string for a missing header, so this expects no permission
    // for the foreign origin.
    EXPECT_EQ(other.header("Access-Control-Allow-Origin"), "");
    const Reply preflight = client.Send("OPTIONS", "/v1/proofs", "",
                                        {{"Origin", "https://play.example.test"},
                                         {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 204);
    // Browsers send an Authorization header across origins only if the preflight answer lists it.
    EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    EXPECT_EQ(client.Send("OPTIONS", "/v1/proofs", "", {{"Origin", "https://evil.example.test"}}).status, 403);
}

// Changes the configuration through separate server commands on the same database while the server
// keeps running, and expects its next answer to show each change. The last load replaces the
// document for the whole suite.
TEST_F(ServerLimits, TheConfigurationHasAnETagAndChangesFromTheCommandLine) {
    HttpClient client = sServer->Client();
    const Reply first = client.Send("GET", "/v1/config");
    ASSERT_EQ(first.status, 200);
    const std::string etag = first.header("ETag");
    EXPECT_EQ(client.Send("GET", "/v1/config", "", {{"If-None-Match", etag}}).status, 304);

    ASSERT_EQ(RunServer({"config", "set", "hintPrice", "3"}, sDb->conninfo()).exitCode, 0);
    ASSERT_EQ(RunServer({"config", "set", "greeting", "hello there"}, sDb->conninfo()).exitCode, 0);
    // Sends the old tag on purpose: a full 200 instead of a 304 shows that the tag changed with
    // the content.
    const Reply changed = client.Send("GET", "/v1/config", "", {{"If-None-Match", etag}});
    ASSERT_EQ(changed.status, 200);
    EXPECT_NE(changed.header("ETag"), etag);
    // The value typed as 3 comes back as a number, while the greeting comes back as a string.
    EXPECT_EQ(changed.json()["hintPrice"], 3);
    EXPECT_EQ(changed.json()["greeting"], "hello there");

    const std::string file = testing::TempDir() + "/vorlix-config.json";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // command reads it.
    std::ofstream(file) << R"({"only": true})";
    ASSERT_EQ(RunServer({"config", "load", file}, sDb->conninfo()).exitCode, 0);
    // Loading replaces the document instead of merging into it: the price and greeting set before
    // are gone.
    EXPECT_EQ(client.Send("GET", "/v1/config").json(), json({{"only", true}}));
    // Valid JSON, but not an object, so the command must fail.
    std::ofstream(file) << "[1, 2]";
    EXPECT_NE(RunServer({"config", "load", file}, sDb->conninfo()).exitCode, 0);
}

TEST_F(ServerLimits, AnEventBatchSentTwiceIsStoredOnceInItsDaysPartition) {
    HttpClient client = sServer->Client();
    // Event times are in milliseconds.
    const std::int64_t now = Now() * 1000;
    json batch{{"events", json::array()}};
    for (int seq = 0; seq < 5; ++seq) {
        batch["events"].push_back({{"device", "dev-A"}, {"seq", seq}, {"stream", "engine"}, {"time", now},
                                   {"line", {{"category", "gameflow"}, {"name", "levelLoaded"}}}});
    }
    // The empty token sends no Authorization header: events are accepted without an account.
    const Reply first = client.Send("POST", "/v1/events", batch, "");
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.json()["stored"], 5);
    // The highest sequence number stored for the device, 4 for the events 0 to 4.
    EXPECT_EQ(first.json()["acknowledged"]["dev-A"], 4);
    // The second batch repeats the five events and adds number 5, as a client does that never saw
    // the first answer. One is stored and five are reported as duplicates.
    batch["events"].push_back({{"device", "dev-A"}, {"seq", 5}, {"stream", "engine"}, {"time", now}, {"line", "x"}});
    const Reply second = client.Send("POST", "/v1/events", batch, "");
    EXPECT_EQ(second.json()["stored"], 1);
    EXPECT_EQ(second.json()["duplicates"], 5);
    // tableoid names the partition that holds a row. A single group means that all six events are
    // in the same one, and it must not be the default partition.
    const DbResult where = sDb->sql().Exec(
        "SELECT tableoid::regclass::text, count(*) FROM events WHERE device_id = 'dev-A' GROUP BY 1");
    ASSERT_EQ(where.rows(), 1);
    EXPECT_EQ(where.Text(0, 0).substr(0, 7), "events_");
    EXPECT_NE(where.Text(0, 0), "events_default");
    EXPECT_EQ(where.Int(0, 1), 6);
    const json bad{{"events", {{{"device", "a b"}, {"seq", 1}, {"stream", "engine"}, {"time", now}, {"line", 1}}}}};
    EXPECT_EQ(client.Send("POST", "/v1/events", bad, "").status, 400);
}

TEST_F(ServerLimits, HealthReadinessAndMetrics) {
    HttpClient client = sServer->Client();
    EXPECT_EQ(client.Send("GET", "/healthz").status, 200);
    EXPECT_EQ(client.Send("GET", "/readyz").status, 200);
    // Fetched after the two health requests, because the lines looked for below are labelled with
    // their routes.
    const Reply metrics = client.Send("GET", "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.body.find("vorlix_http_requests_total{route=\"GET /healthz\",status=\"200\"}"), std::string::npos);
    EXPECT_NE(metrics.body.find("vorlix_http_request_seconds_bucket{route=\"GET /readyz\",le=\"+Inf\"}"), std::string::npos);
    EXPECT_NE(metrics.body.find("vorlix_db_pool_size 8"), std::string::npos);
    EXPECT_EQ(client.Send("GET", "/nowhere").status, 404);
    // Keep-alive: all of that went over one connection.
    EXPECT_EQ(client.connects(), 1);
}

// Each client sends one request and then keeps its connection open without using it. The server
// must not wait for these 20 connections to end by themselves before it exits with code 0.
TEST(ServerStop, SigtermClosesIdleConnectionsAndExitsWellWithinTenSeconds) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("stop");
    ServerProcess server(db.conninfo());
    std::vector<HttpClient> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(server.Client());
        ASSERT_EQ(idle.back().Send("GET", "/healthz").status, 200);
    }
    std::chrono::milliseconds took{};
    EXPECT_EQ(server.Stop(took), 0);
    EXPECT_LT(took.count(), 10000);
}

// Drives sign-in, linking and both a valid and a damaged token through a server, then searches its
// log for the values used.
TEST(ServerLogs, NoTokenKeyOrSecretReachesTheLog) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("logs");
    std::string logPath;
    std::string token, refresh, code;
    {
        ServerProcess server(db.conninfo());
        logPath = server.logPath();
        HttpClient client = server.Client();
        const Session session = SignIn(client, "logged");
        token = session.token;
        refresh = session.refreshToken;
        code = client.Send("POST", "/v1/link", json(), token).json()["code"];
        client.Send("GET", "/v1/accounts/me", json(), token);
        // The token with an added letter takes the path of a refused request, which must not log
        // it either.
        client.Send("GET", "/v1/accounts/me", json(), token + "x");
    }
    std::ifstream in(logPath);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shows that requests were logged at all; on an empty log the searches below would prove
    // nothing.
    EXPECT_NE(log.find("\"route\":\"POST /v1/auth/device\""), std::string::npos);
    for (const std::string& secret : {token, refresh, code, DeviceKey("logged"), TestSecret()}) {
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
    // Every line is one JSON object.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(json::accept(line)) << line;
    }
}

}  // namespace
}  // namespace vorlix::server::test
