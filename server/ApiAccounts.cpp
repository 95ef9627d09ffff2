// Sign-in with device keys, token refresh, accounts and link codes.
#include <cctype>

#include "server/ApiSupport.h"
#include "server/Crypto.h"
#include "server/Text.h"

namespace vorlix::server {

using nlohmann::json;
using namespace api;

namespace {
// Ten minutes; bound into CreateLinkCode's INSERT as whole seconds, so the expiry is set and later
// tested on the database's clock.
constexpr std::int64_t LINK_CODE_SECONDS = 600;
// CreateLinkCode and SignInDevice share this length: a change makes codes already handed out fail
// the size check before they are looked up. With 32 symbols, 8 characters give 32^8 = 2^40 codes.
constexpr std::size_t LINK_CODE_LENGTH = 8;
// No 0/O or 1/I: codes are read off one screen and typed on another.
constexpr std::string_view LINK_ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
}  // namespace

// Both tokens start from one clock reading and name the same account and device. Refresh later
// compares that pair with the devices table, so the device id must be the row that belongs to the
// account.
json Api::IssuePair(std::int64_t account, std::int64_t device) {
    const std::int64_t now = NowSeconds();
    TokenClaims access{account, device, TokenKind::Access, now, now + Tokens::ACCESS_SECONDS};
    TokenClaims refresh{account, device, TokenKind::Refresh, now, now + Tokens::REFRESH_SECONDS};
    return json{{"accountId", account},
                {"deviceId", device},
                {"token", mTokens.Issue(access)},
                {"expiresAt", access.expiresAt},
                {"refreshToken", mTokens.Issue(refresh)},
                {"refreshExpiresAt", refresh.expiresAt}};
}

// Three ways lead to an account: a link code moves the device to the code's account, a known key
// returns to its own, and an unknown key gets a new one. All checks on the input come before the
// connection is leased, so a bad request never holds one.
HttpResponse Api::SignInDevice(Context& context) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto key = body->find("deviceKey");
    // The string test must come before get_ref, which throws on another type. 43 characters of 6
    // bits carry 258 bits, the shortest length that holds 256.
    if (key == body->end() || !key->is_string() ||
        !Text::IsToken(key->get_ref<const std::string&>(), 128) ||
        key->get_ref<const std::string&>().size() < 43) {
        return Error(400, "bad_device_key",
                     "deviceKey: 43 to 128 characters of A-Z, a-z, 0-9, _ and - (256 random bits)");
    }
    // Used only when a new account is made; a known or linked device keeps the account's stored
    // name, though a bad name is refused in every case.
    std::string name = "Player";
    if (const auto given = body->find("name"); given != body->end()) {
        if (!given->is_string() || !Text::IsDisplayName(given->get_ref<const std::string&>())) {
            return Error(400, "bad_name",
                         "name: 1 to 24 characters in NFC without control characters");
        }
        name = given->get<std::string>();
    }
    std::optional<std::string> linkCode;
    if (const auto code = body->find("linkCode"); code != body->end()) {
        if (!code->is_string() || code->get_ref<const std::string&>().size() != LINK_CODE_LENGTH) {
            return Error(400, "bad_link_code", "linkCode: 8 characters");
        }
        // Counted by address because no account is known yet. Only codes of the right length reach
        // the limiter, and sign-ins without a code don't touch it.
        if (auto limited = Limit(mLinkRedeemLimit, context.address, "with link codes")) {
            return *limited;
        }
        linkCode = code->get<std::string>();
        // Only the hash of the upper-case code is stored, so a code typed in lower case must be
        // raised before hashing or it would not match. The cast keeps negative char values out of
        // toupper, where they are undefined.
        for (char& c : *linkCode) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    const std::string keyHash = DbBytes(Crypto::Sha256(key->get_ref<const std::string&>()));

    DbPool::Lease conn = mPool.Acquire();
    struct Outcome {
        std::int64_t account = 0;
        std::int64_t device = 0;
        bool created = false;
        bool linkRefused = false;
        std::string name;
    };
    // Using up the code and moving the device stand or fall together, as do the new account and
    // its device. A refused code is passed out in the outcome, so the response is built after the
    // transaction.
    const Outcome outcome = InTransaction(*conn, [&](DbConnection& c) {
        Outcome o;
        if (linkCode) {
            // One UPDATE both tests and claims the code. Of two requests racing for it, the second
            // waits on the row lock, finds used_at set and gets no row; a SELECT followed by an
            // UPDATE would let both in.
            const DbResult used = c.Exec(
                "UPDATE link_codes SET used_at = now() WHERE code_hash = $1::bytea AND used_at IS NULL "
                "AND expires_at > now() RETURNING account_id",
                {DbBytes(Crypto::Sha256(*linkCode))});
            if (used.rows() == 0) {
                o.linkRefused = true;
                return o;
            }
            o.account = used.Int(0, 0);
            // The device leaves whatever account it had and joins this one.
            const DbResult device = c.Exec(
                "INSERT INTO devices (account_id, key_hash) VALUES ($1::bigint, $2::bytea) "
                "ON CONFLICT (key_hash) DO UPDATE SET account_id = EXCLUDED.account_id, "
                "last_seen = now() RETURNING id",
                {std::to_string(o.account), keyHash});
            o.device = device.Int(0, 0);
        } else {
            // The lookup and the last_seen stamp are one statement; no row back means the key is
            // new.
            const DbResult known = c.Exec(
                "UPDATE devices SET last_seen = now() WHERE key_hash = $1::bytea "
                "RETURNING id, account_id",
                {keyHash});
            if (known.rows() > 0) {
                o.device = known.Int(0, 0);
                o.account = known.Int(0, 1);
            } else {
                // The account goes first because the device row needs its id; if the device insert
                // then loses a race, this account is surplus and is deleted below.
                const DbResult account = c.Exec(
                    "INSERT INTO accounts (name) VALUES ($1) RETURNING id", {name});
                o.account = account.Int(0, 0);
                const DbResult device = c.Exec(
                    "INSERT INTO devices (account_id, key_hash) VALUES ($1::bigint, $2::bytea) "
                    "ON CONFLICT (key_hash) DO NOTHING RETURNING id",
                    {std::to_string(o.account), keyHash});
                if (device.rows() == 0) {
                    // The same key signed in at the same moment elsewhere: use that account.
                    c.Exec("DELETE FROM accounts WHERE id = $1::bigint", {std::to_string(o.account)});
                    // The insert waited for the other sign-in to commit, and at PostgreSQL's
                    // default READ COMMITTED this later statement sees its row. The created flag
                    // stays false, so the loser answers 200.
                    const DbResult other = c.Exec(
                        "SELECT id, account_id FROM devices WHERE key_hash = $1::bytea", {keyHash});
                    o.device = other.Int(0, 0);
                    o.account = other.Int(0, 1);
                } else {
                    o.device = device.Int(0, 0);
                    o.created = true;
                }
            }
        }
        // Read back rather than taken from the request, since two of the three paths end in an
        // account that already has a name.
        const DbResult account =
            c.Exec("SELECT name FROM accounts WHERE id = $1::bigint", {std::to_string(o.account)});
        o.name = std::string(account.Text(0, 0));
        return o;
    });
    if (outcome.linkRefused) {
        return Error(404, "link_code_invalid", "the code is unknown, used or expired");
    }
    json response = IssuePair(outcome.account, outcome.device);
    response["name"] = outcome.name;
    response["created"] = outcome.created;
    // True whenever a code was redeemed, even if the device already belonged to that account.
    response["linked"] = linkCode.has_value();
    return JsonResponse(outcome.created ? 201 : 200, response);
}

HttpResponse Api::Refresh(Context& context) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto token = body->find("refreshToken");
    if (token == body->end() || !token->is_string()) {
        return Error(400, "bad_request", "refreshToken is required");
    }
    TokenClaims claims;
    const TokenCheck check =
        mTokens.Check(token->get_ref<const std::string&>(), TokenKind::Refresh, NowSeconds(), claims);
    // Expiry has its own code so that a client can tell it should sign in again with the device
    // key.
    if (check == TokenCheck::Expired) {
        return Error(401, "token_expired", "the refresh token has expired; sign in with the device key");
    }
    if (check != TokenCheck::Valid) {
        return Error(401, "token_invalid", "the refresh token is not valid");
    }
    DbPool::Lease conn = mPool.Acquire();
    // A device that was moved to another account (a link) loses its old account's tokens.
    const DbResult device = conn->Exec("SELECT account_id FROM devices WHERE id = $1::bigint",
                                       {std::to_string(claims.device)});
    // Example: a token for account 7 and device 3 is refused once a link has moved device 3 to
    // account 9. The row count is tested first because a deleted device has no value to read.
    if (device.rows() == 0 || device.Int(0, 0) != claims.account) {
        return Error(401, "token_invalid", "the device no longer belongs to this account");
    }
    // The refresh token is renewed too, with its full lifetime counted from now.
    return JsonResponse(200, IssuePair(claims.account, claims.device));
}

HttpResponse Api::GetAccount(Context&, std::int64_t account) {
    DbPool::Lease conn = mPool.Acquire();
    // The LEFT JOIN keeps accounts that have no scores row; their score goes out as null, distinct
    // from a score of 0.
    const DbResult row = conn->Exec(
        ("SELECT a.name, a.proven, s.score, " + Iso("a.created_at") +
         " FROM accounts a LEFT JOIN scores s ON s.account_id = a.id WHERE a.id = $1::bigint")
            .c_str(),
        {std::to_string(account)});
    if (row.rows() == 0) {
        return Error(404, "not_found", "no such account");
    }
    return JsonResponse(200, json{{"accountId", account},
                                  {"name", row.Text(0, 0)},
                                  {"proven", row.Int(0, 1)},
                                  {"score", row.IsNull(0, 2) ? json(nullptr) : json(row.Int(0, 2))},
                                  {"created", row.Text(0, 3)}});
}

HttpResponse Api::SetName(Context& context, std::int64_t account) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto name = body->find("name");
    if (name == body->end() || !name->is_string() ||
        !Text::IsDisplayName(name->get_ref<const std::string&>())) {
        return Error(400, "bad_name", "name: 1 to 24 characters in NFC without control characters");
    }
    DbPool::Lease conn = mPool.Acquire();
    conn->Exec("UPDATE accounts SET name = $2 WHERE id = $1::bigint",
               {std::to_string(account), name->get<std::string>()});
    return JsonResponse(200, json{{"accountId", account}, {"name", *name}});
}

HttpResponse Api::CreateLinkCode(Context& context) {
    // The limit is spent before any random bytes are drawn or a row is written.
    if (auto limited = Limit(mLinkCreateLimit, "a" + std::to_string(context.claims.account),
                             "link codes for this account")) {
        return *limited;
    }
    const std::string random = Crypto::RandomBytes(LINK_CODE_LENGTH);
    std::string code;
    for (const char byte : random) {
        // The alphabet has 32 symbols and 256 is a multiple of 32, so each symbol is equally
        // likely; byte 200 gives index 8, an A. A length that does not divide 256 would favour the
        // first symbols.
        code += LINK_ALPHABET[static_cast<unsigned char>(byte) % LINK_ALPHABET.size()];
    }
    DbPool::Lease conn = mPool.Acquire();
    // Only the hash is stored, so this response is the one chance to show the code.
    const DbResult row = conn->Exec(
        "INSERT INTO link_codes (code_hash, account_id, expires_at) "
        "VALUES ($1::bytea, $2::bigint, now() + make_interval(secs => $3::integer)) "
        "RETURNING extract(epoch FROM expires_at)::bigint",
        {DbBytes(Crypto::Sha256(code)), std::to_string(context.claims.account),
         std::to_string(LINK_CODE_SECONDS)});
    return JsonResponse(201, json{{"code", code}, {"expiresAt", row.Int(0, 0)}});
}

}  // namespace vorlix::server
