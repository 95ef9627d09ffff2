// Accounts, session tokens and link codes.
#include <gtest/gtest.h>

#include "server/Crypto.h"
#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

using nlohmann::json;

// Tests account sign-in, token checks, account permissions and link codes over HTTP against a
// running server. One database and one server process are started for the suite and shared by its
// tests, so accounts, link codes and the redeem allowance carry over from one test to the next.
// Each test opens its own client and signs in under device names it picks itself, which keeps its
// accounts apart from those of other tests. Most checks go through replies, but two tests also
// reach into the database with SQL.
class ServerAuth : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a database both pointers stay null, and teardown still works because deleting a
        // null pointer does nothing.
        if (!TestDatabase::Available()) {
            return;
        }
        sDb = new TestDatabase("auth");
        // The server is started on the new database's connection string, so the database has to
        // come first. The redeem limit is spent across the whole suite: in declared order the
        // refresh test redeems one code and the join test three, which already makes four. Another
        // redemption placed before those could turn an expected 404 into a 429.
        sServer = new ServerProcess(sDb->conninfo(), {"--rate-link-redeem", "0.001:4"});
    }
    static void TearDownTestSuite() {
        // Reverse of the setup order: the server goes before the database it was started on.
        delete sServer;
        delete sDb;
        sServer = nullptr;
        sDb = nullptr;
    }
    // The test bodies use sServer and sDb without a null check, so this guard has to come before
    // each of them.
    void SetUp() override { VORLIX_REQUIRE_DATABASE(); }

    static inline TestDatabase* sDb = nullptr;
    static inline ServerProcess* sServer = nullptr;
};

TEST_F(ServerAuth, ADeviceKeyMakesOneAccountAndOnlyItsHashIsStored) {
    HttpClient client = sServer->Client();
    const Reply first = client.Send("POST", "/v1/auth/device",
                                    json{{"deviceKey", DeviceKey("one")}, {"name", "Zoë"}}.dump());
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.json()["name"], "Zoë");
    const Session again = SignIn(client, "one");
    EXPECT_EQ(again.account, first.json()["accountId"].get<std::int64_t>());
    EXPECT_NE(SignIn(client, "two").account, again.account);

    // Looks for the raw key both as the whole of key_hash and as a part of it; position counts
    // from 1 and gives 0 when nothing is found.
    const DbResult stored = sDb->sql().Exec(
        "SELECT count(*) FROM devices WHERE key_hash = $1::bytea OR position($2::bytea in key_hash) > 0",
        {DbBytes(DeviceKey("one")), DbBytes(DeviceKey("one"))});
    EXPECT_EQ(stored.Int(0, 0), 0) << "the raw key is in the database";
}

TEST_F(ServerAuth, BadDisplayNamesAndKeysAreRefused) {
    HttpClient client = sServer->Client();
    // Each name breaks one rule: 25 characters is one over the accepted 24, "e" followed by a
    // combining accent is the decomposed form of "é", and the byte C3 needs a continuation byte,
    // which "(" is not.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"empty name", ""},
        {"25 characters", std::string(25, 'a')},
        {"control character", "a\tb"},
        {"not NFC", "e\xCC\x81"},
        {"bad UTF-8", "\xC3("},
    };
    for (const auto& [what, name] : cases) {
        // Written by hand: the JSON library would not write the bad UTF-8 case.
        const std::string body = "{\"deviceKey\":\"" + DeviceKey("names") + "\",\"name\":\"" + name + "\"}";
        const Reply reply = client.Send("POST", "/v1/auth/device", body);
        EXPECT_EQ(reply.status, 400) << what;
    }
    EXPECT_EQ(client.Send("POST", "/v1/auth/device", json{{"deviceKey", "short"}}.dump()).status, 400);
    // The longest accepted name. The 201 also shows that the refused requests above, sent with the
    // same key, created no account.
    EXPECT_EQ(client.Send("POST", "/v1/auth/device",
                          json{{"deviceKey", DeviceKey("names")}, {"name", std::string(24, 'a')}}.dump()).status,
              201);
    // The key has its account by now, hence 200 instead of 201. The name is five code points but
    // eleven bytes in UTF-8.
    EXPECT_EQ(client.Send("POST", "/v1/auth/device",
                          json{{"deviceKey", DeviceKey("names")}, {"name", "a\u00e9\u4e16 \U0001F600"}}.dump()).status,
              200);
}

TEST_F(ServerAuth, ExpiredForgedAndTamperedTokensGet401) {
    HttpClient client = sServer->Client();
    const Session session = SignIn(client, "tokens");
    const std::int64_t now = Now();
    const std::string expired = MintToken(session.account, now - 90000, now - 1);
    // The claims are current, with an hour left, so only the signing key is wrong.
    const std::string forged =
        Tokens(std::string(32, 'x')).Issue(TokenClaims{session.account, 0, TokenKind::Access, now, now + 3600});
    // Another account's id in a payload that keeps the original signature.
    std::string tampered = session.token;
    const std::string otherPayload = Crypto::Base64UrlEncode(
        json{{"a", session.account + 1}, {"d", 0}, {"k", "a"}, {"i", now}, {"e", now + 3600}}.dump());
    // The cut keeps the dot and all that follows: "abc.def" becomes the new payload plus ".def".
    tampered = otherPayload + tampered.substr(tampered.find('.'));
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"none", "", "token_missing"},
        {"expired", expired, "token_expired"},
        {"forged", forged, "token_invalid"},
        {"tampered", tampered, "token_invalid"},
        {"refresh as access", session.refreshToken, "token_invalid"},
        {"garbage", "abc", "token_invalid"},
    };
    for (const auto& [what, token, code] : cases) {
        const Reply reply = client.Send("GET", "/v1/accounts/me", json(), token);
        EXPECT_EQ(reply.status, 401) << what;
        EXPECT_EQ(reply.json()["error"], code) << what;
    }
    // The untouched token passes on the same route, so the refusals above come from the tokens.
    EXPECT_EQ(client.Send("GET", "/v1/accounts/me", json(), session.token).status, 200);
}

TEST_F(ServerAuth, AnotherAccountsObjectsGet403) {
    HttpClient client = sServer->Client();
    const Session owner = SignIn(client, "owner");
    const Session other = SignIn(client, "intruder");
    const std::string base = "/v1/accounts/" + std::to_string(owner.account);
    // The save must exist before the other account asks for it, so that the 403 is about ownership
    // and not a missing object.
    ASSERT_EQ(client.Send("PUT", base + "/saves/game", json{{"version", 0}, {"data", "AAAA"}}, owner.token).status, 200);
    EXPECT_EQ(client.Send("GET", base + "/saves/game", json(), other.token).status, 403);
    EXPECT_EQ(client.Send("PUT", base + "/saves/game", json{{"version", 1}, {"data", "AAAA"}}, other.token).status, 403);
    EXPECT_EQ(client.Send("GET", base, json(), other.token).status, 403);
    EXPECT_EQ(client.Send("PUT", base + "/name", json{{"name", "x"}}, other.token).status, 403);
    EXPECT_EQ(client.Send("GET", base + "/saves/game", json(), owner.token).status, 200);
}

TEST_F(ServerAuth, RefreshGivesANewPairUntilTheDeviceMovesAccount) {
    HttpClient client = sServer->Client();
    const Session session = SignIn(client, "refresh");
    const Reply refreshed = client.Send("POST", "/v1/auth/refresh",
                                        json{{"refreshToken", session.refreshToken}}.dump());
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    const json pair = refreshed.json();
    EXPECT_GT(pair["expiresAt"].get<std::int64_t>(), Now() + 23 * 3600);
    EXPECT_EQ(client.Send("GET", "/v1/accounts/me", json(), pair["token"].get<std::string>()).status, 200);
    // An access token can't stand in for a refresh token; the token test above checks the opposite
    // swap.
    EXPECT_EQ(client.Send("POST", "/v1/auth/refresh", json{{"refreshToken", session.token}}.dump()).status, 401);

    // Linked to another account, the device's old refresh token no longer works.
    const Session owner = SignIn(client, "refresh-owner");
    const std::string code = client.Send("POST", "/v1/link", json(), owner.token).json()["code"];
    // Signing in with a code moves the already known device to the account that issued it.
    EXPECT_EQ(SignIn(client, "refresh", "Tester", code).account, owner.account);
    EXPECT_EQ(client.Send("POST", "/v1/auth/refresh", json{{"refreshToken", session.refreshToken}}.dump()).status, 401);
}

TEST_F(ServerAuth, LinkCodesJoinOnceAndExpire) {
    HttpClient client = sServer->Client();
    const Session first = SignIn(client, "link-first");
    const Reply made = client.Send("POST", "/v1/link", json(), first.token);
    ASSERT_EQ(made.status, 201) << made.body;
    const std::string code = made.json()["code"];
    EXPECT_EQ(code.size(), 8u);
    // Codes last ten minutes; the five seconds allow for the time between the server's clock
    // reading and this one.
    EXPECT_NEAR(made.json()["expiresAt"].get<double>(), Now() + 600, 5);

    EXPECT_EQ(SignIn(client, "link-second", "Tester", code).account, first.account);
    // The same code again, even from a third device: refused.
    const Reply twice = client.Send("POST", "/v1/auth/device",
                                    json{{"deviceKey", DeviceKey("link-third")}, {"linkCode", code}}.dump());
    EXPECT_EQ(twice.status, 404);
    EXPECT_EQ(twice.json()["error"], "link_code_invalid");

    const std::string late = client.Send("POST", "/v1/link", json(), first.token).json()["code"];
    // Backdates the unused codes instead of waiting ten minutes; the code redeemed above has
    // used_at set and is left alone.
    sDb->sql().Exec("UPDATE link_codes SET expires_at = now() - interval '1 second' WHERE used_at IS NULL");
    EXPECT_EQ(client.Send("POST", "/v1/auth/device",
                          json{{"deviceKey", DeviceKey("link-fourth")}, {"linkCode", late}}.dump()).status,
              404);
}

TEST_F(ServerAuth, GuessingLinkCodesIsRateLimited) {
    HttpClient client = sServer->Client();
    // The suite's server allows four tries from one address (the tests above used some).
    int limited = 0;
    for (int i = 0; i < 6; ++i) {
        const Reply reply = client.Send(
            "POST", "/v1/auth/device",
            json{{"deviceKey", DeviceKey("guess")}, {"linkCode", "ZZZZZZZ" + std::to_string(i)}}.dump());
        if (reply.status == 429) {
            ++limited;
            EXPECT_FALSE(reply.header("Retry-After").empty());
        } else {
            EXPECT_EQ(reply.status, 404);
        }
    }
    // With the full allowance left, four of the six guesses get 404 and two get 429. Earlier
    // redemptions only raise the number limited, so the check is a lower bound and also holds when
    // this test runs alone.
    EXPECT_GE(limited, 2);
}

}  // namespace
}  // namespace vorlix::server::test
