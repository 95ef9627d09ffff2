// Saved games written against the version read.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "server/Crypto.h"
#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

using nlohmann::json;

TEST(ServerSaves, OfAHundredParallelWritesToOneVersionExactlyOneWins) {
    VORLIX_REQUIRE_DATABASE();
    // Declared before the server so that it is destroyed after it: the replica stops first, then
    // its database is dropped.
    TestDatabase db("saves");
    // All writers share one account and one address. The rate options keep the limiter out of the
    // way, since any refusal other than 409 fails the check below.
    ServerProcess server(db.conninfo(), {"--rate-account", "0:1", "--rate-address", "0:1", "--pool", "16",
                                         "--workers", "24"});
    HttpClient setup = server.Client();
    const Session session = SignIn(setup, "saver");
    constexpr int WRITERS = 100;
    std::vector<HttpClient> clients;
    for (int i = 0; i < WRITERS; ++i) {
        clients.push_back(server.Client());
        // Connect before the race so it is between writes, not connects.
        clients.back().Send("GET", "/healthz");
    }
    // Version 0 stands for a game that does not exist yet, so round 0 races to create it and
    // rounds 1 and 2 race to update it.
    std::int64_t version = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Sized in advance, so each thread writes only its own element and no lock is needed.
        std::vector<Reply> replies(WRITERS);
        // The count must equal the number of threads; with fewer arrivals they would all wait
        // forever.
        std::barrier start(WRITERS);
        std::vector<std::thread> threads;
        for (int i = 0; i < WRITERS; ++i) {
            // The index is captured by value because the loop goes on changing it. The rest is
            // captured by reference and stays alive until the joins below.
            threads.emplace_back([&, i] {
                // Encoded before the barrier, so that only the request itself follows the common
                // start.
                const std::string data = Crypto::Base64Encode("writer " + std::to_string(i));
                start.arrive_and_wait();
                replies[i] = clients[i].Send("PUT", "/v1/accounts/me/saves/Vorlix_SavedGame",
                                             json{{"version", version}, {"data", data}}, session.token);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        int winner = -1;
        for (int i = 0; i < WRITERS; ++i) {
            if (replies[i].status == 200) {
                EXPECT_EQ(winner, -1) << "two writers won";
                winner = i;
            } else {
                EXPECT_EQ(replies[i].status, 409) << replies[i].body;
            }
        }
        // Has to be an ASSERT: winner is an index into replies from here on, and -1 would read
        // outside the vector.
        ASSERT_NE(winner, -1);
        EXPECT_EQ(replies[winner].json()["version"], version + 1);
        // Every loser is handed the winner's data to resolve against.
        for (int i = 0; i < WRITERS; ++i) {
            if (i != winner && replies[i].status == 409) {
                const json current = replies[i].json()["current"];
                EXPECT_EQ(current["version"], version + 1);
                EXPECT_EQ(*Crypto::Base64Decode(current["data"].get<std::string>()),
                          "writer " + std::to_string(winner));
            }
        }
        // The next round writes against the version just stored. Three rounds go 0, 1, 2 and leave
        // version 3, which the final read expects.
        ++version;
    }
    const Reply read = setup.Send("GET", "/v1/accounts/me/saves/Vorlix_SavedGame", json(), session.token);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.json()["version"], 3);
    EXPECT_TRUE(read.json()["modified"].is_string());
    EXPECT_TRUE(read.json()["device"].is_string());
}

TEST(ServerSaves, NamesSizesAndMissingGames) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("savelimits");
    ServerProcess server(db.conninfo());
    HttpClient client = server.Client();
    const Session session = SignIn(client, "limits");
    // Takes raw bytes and encodes them, so the sizes given below are those of the decoded data.
    const auto put = [&](const std::string& name, const std::string& bytes, std::int64_t version) {
        return client.Send("PUT", "/v1/accounts/me/saves/" + name,
                           json{{"version", version}, {"data", Crypto::Base64Encode(bytes)}}, session.token);
    };
    EXPECT_EQ(client.Send("GET", "/v1/accounts/me/saves/none", json(), session.token).status, 404);
    // The limit applies to decoded bytes. Padded base64 turns both 65536 and 65537 bytes into
    // 87384 characters, so the encoded length could not tell these two cases apart.
    EXPECT_EQ(put("full", std::string(65536, 'x'), 0).status, 200);
    EXPECT_EQ(put("over", std::string(65537, 'x'), 0).status, 413);
    EXPECT_EQ(put("a.b", "x", 0).status, 400);
    // %20 is an encoded space, so this checks the name after URL decoding or the percent sign
    // itself; either must be refused.
    EXPECT_EQ(put("a%20b", "x", 0).status, 400);
    EXPECT_EQ(put("A-z_9", "x", 0).status, 200);
    // Writing "new" over an existing game, or an old version, is a conflict.
    EXPECT_EQ(put("A-z_9", "y", 0).status, 409);
    // The stored version is 1, so a version ahead of it conflicts just as an outdated one does.
    EXPECT_EQ(put("A-z_9", "y", 7).status, 409);
    // A non-zero version claims an earlier read of a game that was never saved. The conflict has
    // no stored copy to hand back, hence the null.
    const Reply missing = put("never", "y", 3);
    EXPECT_EQ(missing.status, 409);
    EXPECT_TRUE(missing.json()["current"].is_null());
    // Bypasses put, which would encode the text into valid base64. The space and the "!" are
    // outside that alphabet.
    const Reply bad = client.Send("PUT", "/v1/accounts/me/saves/x", json{{"version", 0}, {"data", "not base64!"}},
                                  session.token);
    EXPECT_EQ(bad.status, 400);
}

}  // namespace
}  // namespace vorlix::server::test
