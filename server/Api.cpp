/*
 * Answers the HTTP API for device sign-in, accounts, saved games, the leaderboard, proofs, config
 * and events, next to health, readiness and metrics endpoints. Handle splits the target into path
 * and query, lets Route pick a handler, turns exceptions into 5xx answers and then adds CORS
 * headers, metrics and the request log. Route applies the address limit, the token check and the
 * account ownership check in that order, so a handler reached through it can rely on the claims in
 * its Context. Handlers that take input check it before they lease a database connection. Races
 * between requests are settled inside single SQL statements or one transaction rather than by
 * locks here.
 */
#include "server/Api.h"

#include <chrono>
#include <cmath>
#include <set>

#include "core/Direction.h"
#include "server/Crypto.h"
#include "server/Log.h"
#include "server/Text.h"

namespace vorlix::server {

using nlohmann::json;

namespace {

// Handed to the database as an interval added to its now(), so one clock both sets the expiry and
// judges it when the code is redeemed.
constexpr std::int64_t LINK_CODE_SECONDS = 600;
// Used when a code is made and again when its length is checked at sign-in. The error text in
// SignInDevice spells out 8 and has to change with it.
constexpr std::size_t LINK_CODE_LENGTH = 8;
// No 0/O or 1/I: codes are read off one screen and typed on another.
constexpr std::string_view LINK_ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
// Counts the decoded bytes, not the base64 text: 65536 bytes arrive as 87384 base64 characters.
// The 413 message in WriteSave names the same size.
constexpr std::size_t MAX_SAVE_BYTES = 64 * 1024;
// Bounds both the vector reserved in Prove and the replay. A longer list is refused before its
// first move is parsed.
constexpr std::size_t MAX_MOVES = 4096;
// Per request. The message in Events repeats the number.
constexpr std::size_t MAX_EVENTS = 1000;
// Rows on each side of the account, so Around returns at most 5 + 1 + 5 = 11 entries.
constexpr int AROUND_RADIUS = 5;

// Wall-clock time, because token times must keep their meaning across processes and restarts,
// which a steady clock cannot offer.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Leaves contentType at the default of HttpResponse. dump() throws on strings that are not valid
// UTF-8; inside a handler that ends as a 500 in Handle.
HttpResponse JsonResponse(int status, const json& body) {
    HttpResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
}

// The code is the fixed word for programs to branch on, the message is for people. Clients see the
// codes, so renaming one changes the API.
HttpResponse Error(int status, std::string_view code, std::string_view message) {
    return JsonResponse(status, json{{"error", code}, {"message", message}});
}

// Rounds up so that a client obeying the header does not come back too early, and sends at least
// 1: 0.2 becomes 1 and 2.1 becomes 3.
HttpResponse WithRetryAfter(HttpResponse response, double seconds) {
    response.headers.emplace_back("Retry-After",
                                  std::to_string(std::max<long long>(1, std::llround(std::ceil(seconds)))));
    return response;
}

// Drops empty segments, so "/v1//link/" and "/v1/link" both give {"v1", "link"}. Percent escapes
// are not decoded; they stay in the segment as sent.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at) {
            parts.emplace_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    return parts;
}

// Takes digits only, with no sign or spaces. Eighteen digits reach at most
// 999,999,999,999,999,999, which fits in 64 bits, so the loop needs no overflow check.
std::optional<std::int64_t> ParseId(std::string_view text) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Returns the first match without decoding it: "limit=5&limit=9" gives "5". A missing key and an
// empty value both come back as "", which callers treat as not given.
std::string QueryValue(std::string_view query, std::string_view key) {
    std::size_t at = 0;
    while (at <= query.size()) {
        const std::size_t amp = query.find('&', at);
        const std::string_view pair =
            query.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at);
        const std::size_t eq = pair.find('=');
        // Without an '=' eq is npos and the whole pair is the key, which then has an empty value.
        if (pair.substr(0, eq) == key) {
            return eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        at = amp + 1;
    }
    return "";
}

// Timestamps leave the database already in the API's form.
constexpr const char* ISO = "to_char(%s AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";

// The column is pasted into the SQL text, so it must be a literal from this code and never request
// data. snprintf cuts the result at the buffer's size, which leaves room for a short column name.
std::string Iso(const char* column) {
    char text[160];
    std::snprintf(text, sizeof text, ISO, column);
    return text;
}

}  // namespace

// State of one request, passed by reference from Handle through Route to the handlers. It refers
// to the request instead of copying it, so it must not outlive the Handle call.
struct Api::Context {
    const HttpRequest& request;
    std::string path;
    std::string query;
    // The key for the address limits: the peer, or the forwarded client when the proxy's header is
    // trusted.
    std::string address;
    // Meaningful only once authenticated is true. A failed token check must not be followed by a
    // read of these.
    TokenClaims claims;
    bool authenticated = false;
};

// Each limiter has its own rate and burst, so one request can draw on several: a sign-in with a
// link code takes from mAddressLimit in Route and then from mLinkRedeemLimit.
Api::Api(const Options& options, DbPool& pool, Tokens tokens, Prover& prover, Metrics& metrics)
    : mOptions(options),
      mPool(pool),
      mTokens(std::move(tokens)),
      mProver(prover),
      mMetrics(metrics),
      mAddressLimit(options.rateAddress.perSecond, options.rateAddress.burst),
      mAccountLimit(options.rateAccount.perSecond, options.rateAccount.burst),
      mLinkRedeemLimit(options.rateLinkRedeem.perSecond, options.rateLinkRedeem.burst),
      mLinkCreateLimit(options.rateLinkCreate.perSecond, options.rateLinkCreate.burst),
      mRanks(pool, std::chrono::milliseconds(options.rankCacheMs)) {}

// Turns "PUT" and "/v1/accounts/42/saves/slot1" into "PUT /v1/accounts/{id}/saves/{name}". A path
// outside the known set becomes "/other", so a route added to Route must be added here too or its
// requests are counted there.
std::string Api::RouteName(const std::string& method, const std::string& path) {
    std::vector<std::string> parts = SplitPath(path);
    // Ids and names become placeholders so the metrics keep a fixed set of series.
    if (parts.size() >= 3 && parts[0] == "v1" && parts[1] == "accounts") {
        parts[2] = "{id}";
        if (parts.size() >= 5 && parts[3] == "saves") {
            parts[4] = "{name}";
        }
    }
    static const std::set<std::string> known{
        "healthz", "readyz", "metrics", "v1/auth/device", "v1/auth/refresh", "v1/accounts/{id}",
        "v1/accounts/{id}/name", "v1/accounts/{id}/saves/{name}", "v1/link",
        "v1/leaderboard/score", "v1/leaderboard/top", "v1/leaderboard/around",
        "v1/leaderboard/history", "v1/proofs", "v1/config", "v1/events"};
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    if (!known.contains(joined)) {
        joined = "other";
    }
    return method + " /" + joined;
}

// Errors raised in Route are turned into responses before the later steps, so refused and failed
// requests also get their CORS headers, metrics and log entry.
HttpResponse Api::Handle(const HttpRequest& request) {
    const auto started = std::chrono::steady_clock::now();
    // Without a '?' the position is npos, and substr then takes the whole target as the path while
    // the query stays empty.
    const std::size_t question = request.target.find('?');
    Context context{request,
                    request.target.substr(0, question),
                    question == std::string::npos ? "" : request.target.substr(question + 1),
                    request.peer,
                    {},
                    false};
    // The header counts only when the options say a proxy sets it. Otherwise a client could name
    // an address of its choice and step around the address limit.
    if (mOptions.trustForwarded && !request.forwardedFor.empty()) {
        // haproxy appends the client's address last.
        const std::size_t comma = request.forwardedFor.rfind(',');
        // Takes what follows the last comma, then strips leading spaces: "a, b" gives "b". With no
        // comma the whole header is the address.
        context.address = request.forwardedFor.substr(comma == std::string::npos ? 0 : comma + 1);
        while (!context.address.empty() && context.address.front() == ' ') {
            context.address.erase(0, 1);
        }
    }

    HttpResponse response;
    // DbError has its own handler ahead of the general one so that an outage can be told from a
    // failed statement. Details such as the SQL state go to the log, while the client gets a
    // general message.
    try {
        response = Route(context);
    } catch (const DbError& error) {
        // An outage passes, so it answers 503 and invites a retry after a second. A statement that
        // failed would probably fail again and answers 500 without that invitation.
        if (error.unavailable()) {
            Log::Warn("database unavailable", {{"path", context.path}});
            response = WithRetryAfter(Error(503, "unavailable", "the database cannot be reached"), 1);
        } else {
            Log::Error("database error", {{"path", context.path}, {"sqlstate", error.sqlState()}});
            response = Error(500, "internal", "the request failed on the server");
        }
    } catch (const std::exception& error) {
        Log::Error("request failed", {{"path", context.path}, {"what", error.what()}});
        response = Error(500, "internal", "the request failed on the server");
    }

    // CORS: only the page origins we were told of may read answers in a browser.
    if (!request.origin.empty()) {
        for (const std::string& origin : mOptions.corsOrigins) {
            if (origin == "*" || origin == request.origin) {
                // Even for "*" the request's own origin is echoed, hence Vary, which keeps caches
                // from giving one origin's answer to another. Scripts can read ETag and
                // Retry-After only because the next header exposes them.
                response.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
                response.headers.emplace_back("Vary", "Origin");
                response.headers.emplace_back("Access-Control-Expose-Headers", "ETag, Retry-After");
                break;
            }
        }
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string route = RouteName(request.method, context.path);
    mMetrics.Request(route, response.status, seconds);
    if (Log::RequestLogging()) {
        // Logs the route name with its placeholders, not the raw path. Milliseconds keep two
        // decimals: 0.0123456 s becomes 1234.56, is rounded to 1235 and logged as 12.35.
        json fields{{"method", request.method},
                    {"route", route},
                    {"status", response.status},
                    {"ms", std::round(seconds * 1e5) / 100},
                    {"addr", context.address}};
        if (context.authenticated) {
            fields["account"] = context.claims.account;
        }
        Log::Info("request", std::move(fields));
    }
    return response;
}

// An empty result means the request may go on; otherwise it holds the finished 429 that the caller
// must return. The argument what completes the sentence "too many requests ...".
std::optional<HttpResponse> Api::Limit(RateLimiter& limiter, const std::string& key,
                                       const char* what) {
    double retryAfter = 0;
    if (limiter.Take(key, retryAfter)) {
        return std::nullopt;
    }
    return WithRetryAfter(Error(429, "rate_limited", std::string("too many requests ") + what),
                          retryAfter);
}

// An empty result means the token passed and context.claims is filled. Missing, expired and
// invalid tokens get different codes, so a client knows whether to sign in or to refresh. The
// database is not asked here; Refresh is where the device's account is compared with the stored
// one.
std::optional<HttpResponse> Api::Authenticate(Context& context) {
    const std::string& header = context.request.authorization;
    if (header.empty()) {
        HttpResponse response = Error(401, "token_missing", "sign in first");
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
        return response;
    }
    // rfind with position 0 only tests the start of the header, so this is a prefix check. The 7
    // passed to substr below is the length of "Bearer ".
    if (header.rfind("Bearer ", 0) != 0) {
        return Error(401, "token_invalid", "the Authorization header takes a Bearer token");
    }
    // Asks for the Access kind, since both kinds are issued by the same mTokens and a refresh
    // token is meant for the refresh call alone.
    const TokenCheck check =
        mTokens.Check(std::string_view(header).substr(7), TokenKind::Access, NowSeconds(), context.claims);
    if (check == TokenCheck::Expired) {
        HttpResponse response = Error(401, "token_expired", "the token has expired; refresh it");
        response.headers.emplace_back("WWW-Authenticate", "Bearer error=\"invalid_token\"");
        return response;
    }
    if (check != TokenCheck::Valid) {
        HttpResponse response = Error(401, "token_invalid", "the token is not valid");
        response.headers.emplace_back("WWW-Authenticate", "Bearer error=\"invalid_token\"");
        return response;
    }
    // Set before the limit is tried, so the request log names the account even when the next line
    // answers 429.
    context.authenticated = true;
    // Comes after the token check, so that only a proven account id draws on that account's
    // allowance.
    return Limit(mAccountLimit, "a" + std::to_string(context.claims.account), "for this account");
}

// Returns the parsed object, or nothing with failure filled in for the caller to return. On
// success failure is left alone. Handlers still have to check each member for presence and type.
std::optional<json> Api::Body(Context& context, HttpResponse& failure) {
    std::string error;
    std::optional<json> body = Json::Parse(context.request.body, mLimits, error);
    if (!body) {
        failure = Error(400, "bad_json", error);
        return std::nullopt;
    }
    if (!body->is_object()) {
        failure = Error(400, "bad_json", "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// The order of the blocks decides which answer wins. Probes and metrics come first and are neither
// limited nor asked for a token; then the preflight, the address limit, the open routes, the 404
// for unknown paths and the token check. A wrong method on a route that needs a token shows as 405
// only after the token has passed.
HttpResponse Api::Route(Context& context) {
    const std::string& method = context.request.method;
    const std::vector<std::string> parts = SplitPath(context.path);
    // Matches the whole path with an equal number of segments, where "*" stands for exactly one:
    // {"v1", "accounts", "*"} fits /v1/accounts/7 but not /v1/accounts/7/name.
    const auto is = [&](std::initializer_list<std::string_view> words) {
        if (parts.size() != words.size()) {
            return false;
        }
        std::size_t i = 0;
        for (const std::string_view word : words) {
            if (word != "*" && parts[i] != word) {
                return false;
            }
            ++i;
        }
        return true;
    };

    if (method == "GET" && is({"healthz"})) {
        return JsonResponse(200, json{{"status", "ok"}});
    }
    if (method == "GET" && is({"readyz"})) {
        return Ready();
    }
    if (method == "GET" && is({"metrics"})) {
        // This is the text format that Prometheus scrapes, not JSON, so the content type is
        // replaced.
        HttpResponse response;
        response.body = mMetrics.Render(mPool);
        response.contentType = "text/plain; version=0.0.4";
        return response;
    }
    if (parts.empty() || parts[0] != "v1") {
        return Error(404, "not_found", "no such resource");
    }
    // Browsers send the preflight without the Authorization header, so it has to be answered
    // before the token check. Access-Control-Allow-Origin is missing here because Handle adds it
    // to every allowed origin's answer.
    if (method == "OPTIONS") {
        for (const std::string& origin : mOptions.corsOrigins) {
            if (origin == "*" || origin == context.request.origin) {
                HttpResponse response;
                response.status = 204;
                // A 204 has no body, so it should not announce a content type.
                response.contentType.clear();
                response.headers = {{"Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS"},
                                    {"Access-Control-Allow-Headers",
                                     "Authorization, Content-Type, If-None-Match"},
                                    {"Access-Control-Max-Age", "600"}};
                return response;
            }
        }
        return Error(403, "origin_not_allowed", "this origin may not call the API");
    }
    // Stands before sign-in and the 404 below, so guessed keys, link codes and paths under v1 use
    // up the address's allowance as well.
    if (auto limited = Limit(mAddressLimit, context.address, "from this address")) {
        return *limited;
    }

    if (method == "POST" && is({"v1", "auth", "device"})) {
        return SignInDevice(context);
    }
    if (method == "POST" && is({"v1", "auth", "refresh"})) {
        return Refresh(context);
    }
    if (method == "GET" && is({"v1", "config"})) {
        return Config(context);
    }
    // Routed ahead of the token check because events may come without an account; the handler
    // checks a token itself when one is sent.
    if (method == "POST" && is({"v1", "events"})) {
        return Events(context);
    }

    // Looks at the path alone, so that an unknown path is a 404 with or without a token. A new
    // route that needs a token must be listed here as well as in the dispatch below and in
    // RouteName.
    const bool known =
        is({"v1", "accounts", "*"}) || is({"v1", "accounts", "*", "name"}) ||
        is({"v1", "accounts", "*", "saves", "*"}) || is({"v1", "link"}) ||
        is({"v1", "leaderboard", "score"}) || is({"v1", "leaderboard", "top"}) ||
        is({"v1", "leaderboard", "around"}) || is({"v1", "leaderboard", "history"}) ||
        is({"v1", "proofs"});
    if (!known) {
        return Error(404, "not_found", "no such resource");
    }
    if (auto failed = Authenticate(context)) {
        return *failed;
    }

    // Indexing is in range: each pattern in known has at least two segments, and those under
    // accounts have at least three.
    if (parts[1] == "accounts") {
        std::int64_t account = 0;
        // "me" saves the client from having to know its own id. Both forms end as a number that
        // goes through the same ownership check.
        if (parts[2] == "me") {
            account = context.claims.account;
        } else if (const auto id = ParseId(parts[2])) {
            account = *id;
        } else {
            return Error(404, "not_found", "no such account");
        }
        // Every object under an account is its own: another account's token reads nothing.
        if (account != context.claims.account) {
            return Error(403, "forbidden", "this belongs to another account");
        }
        // From here account equals the token's account. The handlers below take it as checked and
        // do not compare it again.
        if (parts.size() == 3 && method == "GET") {
            return GetAccount(context, account);
        }
        // Four segments can only be the name resource, since known lets no other path of that
        // length under accounts through.
        if (parts.size() == 4 && method == "PUT") {
            return SetName(context, account);
        }
        if (parts.size() == 5) {
            // Checked ahead of the method, so reading and writing obey one rule for names.
            if (!Text::IsSaveName(parts[4])) {
                return Error(400, "bad_name", "saved-game names use A-Z, a-z, 0-9, _ and -");
            }
            if (method == "GET") {
                return ReadSave(context, account, parts[4]);
            }
            if (method == "PUT") {
                return WriteSave(context, account, parts[4]);
            }
        }
        return Error(405, "method_not_allowed", "this resource does not take " + method);
    }
    if (method == "POST" && is({"v1", "link"})) {
        return CreateLinkCode(context);
    }
    if (method == "POST" && is({"v1", "leaderboard", "score"})) {
        return ReportScore(context);
    }
    if (method == "GET" && is({"v1", "leaderboard", "top"})) {
        return Top(context);
    }
    if (method == "GET" && is({"v1", "leaderboard", "around"})) {
        return Around(context);
    }
    if (method == "GET" && is({"v1", "leaderboard", "history"})) {
        return History(context);
    }
    if (method == "POST" && is({"v1", "proofs"})) {
        return Prove(context);
    }
    return Error(405, "method_not_allowed", "this resource does not take " + method);
}

// Unlike healthz this needs a real round trip to the database. The short wait keeps the probe from
// hanging when no connection is free, and the DbError is caught here so that the probe gets its
// own code instead of Handle's general 503.
HttpResponse Api::Ready() {
    try {
        DbPool::Lease conn = mPool.Acquire(std::chrono::milliseconds(500));
        conn->Exec("SELECT 1");
    } catch (const DbError&) {
        return Error(503, "not_ready", "the database does not answer");
    }
    return JsonResponse(200, json{{"status", "ready"}});
}

// Signs an access and a refresh token for the same account and device, both dated from one reading
// of the clock. Nothing is checked here: the caller must already know that the device belongs to
// the account.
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

// Finds the account for a device key in one of three ways. A link code attaches the device to the
// code's account, a known key returns to its own account, and a new key gets a fresh account. Only
// the last answers 201; the name and the tokens are produced the same way for each.
HttpResponse Api::SignInDevice(Context& context) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto key = body->find("deviceKey");
    // The tests run left to right, and get_ref is reached only once the value is known to be a
    // string; on another type it would throw and end as a 500. 256 bits in base64url without
    // padding take 43 characters, hence the lower bound.
    if (key == body->end() || !key->is_string() ||
        !Text::IsToken(key->get_ref<const std::string&>(), 128) ||
        key->get_ref<const std::string&>().size() < 43) {
        return Error(400, "bad_device_key",
                     "deviceKey: 43 to 128 characters of A-Z, a-z, 0-9, _ and - (256 random bits)");
    }
    // Used only if an account is created below. For a known or linked device a given name is still
    // validated but does not replace the stored one.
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
        // The form is checked before the limiter, so a code of the wrong length costs none of the
        // redeem allowance.
        if (!code->is_string() || code->get_ref<const std::string&>().size() != LINK_CODE_LENGTH) {
            return Error(400, "bad_link_code", "linkCode: 8 characters");
        }
        // Keyed by address because there is no account yet. The code is short enough to type, so
        // the number of tries has to be held down.
        if (auto limited = Limit(mLinkRedeemLimit, context.address, "with link codes")) {
            return *limited;
        }
        linkCode = code->get<std::string>();
        // Codes are made in upper case and found by hash, so the letters must match exactly:
        // "abcd2345" has to become "ABCD2345" before it is hashed.
        for (char& c : *linkCode) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // The devices table holds the hash, not the key, so lookups below compare hashes.
    const std::string keyHash = DbBytes(Crypto::Sha256(key->get_ref<const std::string&>()));

    DbPool::Lease conn = mPool.Acquire();
    struct Outcome {
        std::int64_t account = 0;
        std::int64_t device = 0;
        bool created = false;
        bool linkRefused = false;
        std::string name;
    };
    // One transaction, so that spending a link code and moving the device, or creating an account
    // and its device, take effect together.
    const Outcome outcome = InTransaction(*conn, [&](DbConnection& c) {
        Outcome o;
        if (linkCode) {
            // Testing and spending the code are one UPDATE. Of two requests with the same code,
            // the second waits for the row, finds used_at set and gets no row back.
            const DbResult used = c.Exec(
                "UPDATE link_codes SET used_at = now() WHERE code_hash = $1::bytea AND used_at IS NULL "
                "AND expires_at > now() RETURNING account_id",
                {DbBytes(Crypto::Sha256(*linkCode))});
            if (used.rows() == 0) {
                // Nothing has been changed at this point, so the lambda can return normally. The
                // 404 is built after the transaction.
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
            // Looks the key up and records the visit in one statement; no row back means the key
            // is new.
            const DbResult known = c.Exec(
                "UPDATE devices SET last_seen = now() WHERE key_hash = $1::bytea "
                "RETURNING id, account_id",
                {keyHash});
            if (known.rows() > 0) {
                o.device = known.Int(0, 0);
                o.account = known.Int(0, 1);
            } else {
                // The account goes in first because the device row needs its id. If the device
                // insert then loses a race, this row has to be removed again.
                const DbResult account = c.Exec(
                    "INSERT INTO accounts (name) VALUES ($1) RETURNING id", {name});
                o.account = account.Int(0, 0);
                // On a conflict DO NOTHING returns no row, and that is how a lost race shows.
                // Without the clause the duplicate would raise an error and fail the sign-in.
                const DbResult device = c.Exec(
                    "INSERT INTO devices (account_id, key_hash) VALUES ($1::bigint, $2::bytea) "
                    "ON CONFLICT (key_hash) DO NOTHING RETURNING id",
                    {std::to_string(o.account), keyHash});
                if (device.rows() == 0) {
                    // The same key signed in at the same moment elsewhere: use that account.
                    c.Exec("DELETE FROM accounts WHERE id = $1::bigint", {std::to_string(o.account)});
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
        // Reads the name back because linked, known and raced devices land on an account that
        // already has one. The text is copied into the outcome since the result object ends with
        // the lambda.
        const DbResult account =
            c.Exec("SELECT name FROM accounts WHERE id = $1::bigint", {std::to_string(o.account)});
        o.name = std::string(account.Text(0, 0));
        return o;
    });
    // One answer for the three cases, so the reply does not reveal whether a code ever existed.
    if (outcome.linkRefused) {
        return Error(404, "link_code_invalid", "the code is unknown, used or expired");
    }
    json response = IssuePair(outcome.account, outcome.device);
    response["name"] = outcome.name;
    response["created"] = outcome.created;
    response["linked"] = linkCode.has_value();
    return JsonResponse(outcome.created ? 201 : 200, response);
}

// Trades a refresh token for a new pair and needs no access token, which has usually expired by
// then. The new refresh token gets a full lifetime from now, so a device that returns in time does
// not have to sign in with its key again.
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
    // Covers a device whose row is gone as well as a moved one: if device 7 went from account 1 to
    // account 2, a token for account 1 is refused although it has not expired.
    if (device.rows() == 0 || device.Int(0, 0) != claims.account) {
        return Error(401, "token_invalid", "the device no longer belongs to this account");
    }
    return JsonResponse(200, IssuePair(claims.account, claims.device));
}

HttpResponse Api::GetAccount(Context&, std::int64_t account) {
    DbPool::Lease conn = mPool.Acquire();
    // LEFT JOIN keeps accounts that have never reported a score; their score goes out as null. The
    // joined SQL string is a temporary that lives to the end of this statement, so c_str() is
    // valid during Exec and not afterwards.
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

// Applies the same name rule as sign-in. The account comes from Route, which has compared it with
// the token.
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

// Makes a code that lets another device join this account through SignInDevice. The table keeps
// only its hash, so this response is the one place where the code can be read.
HttpResponse Api::CreateLinkCode(Context& context) {
    if (auto limited = Limit(mLinkCreateLimit, "a" + std::to_string(context.claims.account),
                             "link codes for this account")) {
        return *limited;
    }
    const std::string random = Crypto::RandomBytes(LINK_CODE_LENGTH);
    std::string code;
    for (const char byte : random) {
        // The alphabet has 32 symbols and 256 is a multiple of 32, so the remainder favours no
        // symbol; an alphabet of another size could. Byte 42 gives 42 % 32 = 10, which is 'C'. The
        // cast matters because a plain char may be negative.
        code += LINK_ALPHABET[static_cast<unsigned char>(byte) % LINK_ALPHABET.size()];
    }
    DbPool::Lease conn = mPool.Acquire();
    // Returns the expiry as the database computed it, in whole seconds since 1970, so the client
    // sees the moment the code will be judged by.
    const DbResult row = conn->Exec(
        "INSERT INTO link_codes (code_hash, account_id, expires_at) "
        "VALUES ($1::bytea, $2::bigint, now() + make_interval(secs => $3::integer)) "
        "RETURNING extract(epoch FROM expires_at)::bigint",
        {DbBytes(Crypto::Sha256(code)), std::to_string(context.claims.account),
         std::to_string(LINK_CODE_SECONDS)});
    return JsonResponse(201, json{{"code", code}, {"expiresAt", row.Int(0, 0)}});
}

// Records a claimed score but puts on the board only as much of it as the account has proven.
HttpResponse Api::ReportScore(Context& context) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto score = body->find("score");
    // is_number_integer turns away 5.0 and strings before get is called. The upper bound keeps the
    // value inside the 32-bit integer that the query casts it to.
    if (score == body->end() || !score->is_number_integer() || score->get<std::int64_t>() < 0 ||
        score->get<std::int64_t>() > 1'000'000'000) {
        return Error(400, "bad_score", "score: an integer from 0");
    }
    DbPool::Lease conn = mPool.Acquire();
    // The board score is the smaller of the best report and proven, and it never falls. With
    // proven 5, a report of 8 stores best_reported 8 and score 5; once proven is 7, a report of 3
    // keeps 8 and lifts the score to 7. Each report also adds the resulting score to the history.
    // Without an account row the first part is empty, nothing is written and no row returns.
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
    if (row.rows() == 0) {
        return Error(404, "not_found", "no such account");
    }
    // Sends the three numbers apart, so a client can see that its report was held back by proven.
    return JsonResponse(200, json{{"score", row.Int(0, 0)},
                                  {"proven", row.Int(0, 1)},
                                  {"reported", score->get<std::int64_t>()}});
}

// Rows [from, to) of (account_id, name, score) as entries with competition ranks (1, 2, 2, 4).
json Api::Entries(const DbResult& rows, int from, int to, const RankCache::Snapshot& ranks) {
    // The query must deliver account id, name and score in columns 0 to 2; further columns, such
    // as the side in Around, are ignored. Ranks are looked up by score, so equal scores share one.
    json entries = json::array();
    for (int i = from; i < to; ++i) {
        entries.push_back(json{{"rank", ranks.Rank(rows.Int(i, 2))},
                               {"accountId", rows.Int(i, 0)},
                               {"name", rows.Text(i, 1)},
                               {"score", rows.Int(i, 2)}});
    }
    return entries;
}

HttpResponse Api::Top(Context& context) {
    std::int64_t limit = 10;
    // Absent or empty keeps the default of 10, while "0", "101" or "abc" is refused rather than
    // brought into range.
    if (const std::string text = QueryValue(context.query, "limit"); !text.empty()) {
        const auto value = ParseId(text);
        if (!value || *value < 1 || *value > 100) {
            return Error(400, "bad_limit", "limit: 1 to 100");
        }
        limit = *value;
    }
    DbPool::Lease conn = mPool.Acquire();
    // Higher scores first and the lower id first among equals, the same order that Around walks,
    // so the two views agree.
    const DbResult rows = conn->Exec(
        "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = s.account_id "
        "ORDER BY -s.score, s.account_id LIMIT $1::integer",
        {std::to_string(limit)});
    // The first rows of the board: ranks follow from the positions alone.
    json entries = json::array();
    std::int64_t rank = 0;
    for (int i = 0; i < rows.rows(); ++i) {
        // A rank changes only when the score does, and then jumps to the position: scores 90, 80,
        // 80, 70 get ranks 1, 2, 2, 4. This works only because the rows start at the top of the
        // board.
        if (i == 0 || rows.Int(i, 2) != rows.Int(i - 1, 2)) {
            rank = i + 1;
        }
        entries.push_back(json{{"rank", rank},
                               {"accountId", rows.Int(i, 0)},
                               {"name", rows.Text(i, 1)},
                               {"score", rows.Int(i, 2)}});
    }
    // The total comes from the rank cache, not from this query, so it can differ from the board
    // for a moment after a change.
    return JsonResponse(200, json{{"entries", entries}, {"total", mRanks.Get()->total}});
}

// Shows the neighbours of the caller or of another account. There is no ownership check on the id,
// because this is the same board that Top gives to each signed-in account.
HttpResponse Api::Around(Context& context) {
    std::int64_t account = context.claims.account;
    if (const std::string text = QueryValue(context.query, "account"); !text.empty() && text != "me") {
        const auto value = ParseId(text);
        if (!value) {
            return Error(400, "bad_account", "account: an account id or me");
        }
        account = *value;
    }
    const std::string id = std::to_string(account);
    const std::string radius = std::to_string(AROUND_RADIUS);
    // The lambda returns the connection before the rank cache, which was built on the same pool,
    // is asked below. Negating the score lets one row comparison express the order: for account 7
    // with 50 points, (-50, 3) and (-60, 9) sort before (-50, 7) and lie above it, while (-40, 1)
    // lies below. The upper side is sorted in reverse so that LIMIT keeps the nearest rows, not
    // the top ones.
    DbResult rows = [&] {
        DbPool::Lease conn = mPool.Acquire();
        // One round trip: the account, then both sides walking the board's order (score down,
        // then id) outward from it; LATERAL makes each side an index range scan from the
        // account's key. side: 0 the account, -1 above, 1 below.
        return conn->Exec(
            "WITH me AS (SELECT account_id, score FROM scores WHERE account_id = $1::bigint) "
            "SELECT m.account_id, a.name, m.score, 0 FROM me m JOIN accounts a ON a.id = m.account_id "
            "UNION ALL "
            "SELECT u.account_id, a.name, u.score, -1 FROM me CROSS JOIN LATERAL ("
            " SELECT s.account_id, s.score FROM scores s"
            " WHERE (-s.score, s.account_id) < (-me.score, me.account_id)"
            " ORDER BY -s.score DESC, s.account_id DESC LIMIT $2::integer) u "
            "JOIN accounts a ON a.id = u.account_id "
            "UNION ALL "
            "SELECT d.account_id, a.name, d.score, 1 FROM me CROSS JOIN LATERAL ("
            " SELECT s.account_id, s.score FROM scores s"
            " WHERE (-s.score, s.account_id) > (-me.score, me.account_id)"
            " ORDER BY -s.score, s.account_id LIMIT $2::integer) d "
            "JOIN accounts a ON a.id = d.account_id",
            {id, radius});
    }();
    // Each branch of the union starts from me, so an account without a score yields no rows at
    // all. That is a normal state and answers 200 with a null me.
    bool found = false;
    for (int i = 0; i < rows.rows(); ++i) {
        found = found || rows.Int(i, 3) == 0;
    }
    if (!found) {
        return JsonResponse(200, json{{"me", nullptr}, {"entries", json::array()}});
    }
    // Holding the shared_ptr keeps this snapshot alive, and the same for each entry, even if the
    // cache moves on to a newer one meanwhile.
    const std::shared_ptr<const RankCache::Snapshot> ranks = mRanks.Get();
    json entries = Entries(rows, 0, rows.rows(), *ranks);
    // Board order, whatever order the union came back in.
    std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) {
        return a["score"] != b["score"] ? a["score"] > b["score"] : a["accountId"] < b["accountId"];
    });
    // Copied out of the finished entries, so it carries the same rank as the row in the list.
    json me;
    for (const json& entry : entries) {
        if (entry["accountId"] == account) {
            me = entry;
        }
    }
    return JsonResponse(200, json{{"me", me}, {"entries", entries}});
}

// Returns the latest reports of the caller, oldest first.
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
    // Sorting by id downward makes LIMIT keep the newest rows; sorting upward would return the
    // start of the history instead.
    const DbResult rows = conn->Exec(
        ("SELECT score, " + Iso("reported_at") +
         " FROM score_history WHERE account_id = $1::bigint ORDER BY id DESC LIMIT $2::integer")
            .c_str(),
        {std::to_string(context.claims.account), std::to_string(limit)});
    json entries = json::array();
    // Walks backwards to restore time order: of reports 1 to 5 with limit 3 the query gives 5, 4,
    // 3 and the answer lists 3, 4, 5.
    for (int i = rows.rows() - 1; i >= 0; --i) {
        entries.push_back(json{{"score", rows.Int(i, 0)}, {"at", rows.Text(i, 1)}});
    }
    return JsonResponse(200, json{{"entries", entries}});
}

// Checks a list of moves by replaying it and then lets the database decide what it is worth. The
// steps run from cheap to costly, and a connection is leased only for moves that win.
HttpResponse Api::Prove(Context& context) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto level = body->find("level");
    const auto moves = body->find("moves");
    if (level == body->end() || !level->is_number_integer() || moves == body->end() ||
        !moves->is_array() || moves->size() > MAX_MOVES) {
        return Error(400, "bad_proof", "a proof is {level: integer, moves: [\"up\"|\"down\"|\"left\"|\"right\", ...]}");
    }
    std::vector<Coords> directions;
    directions.reserve(moves->size());
    for (const json& move : *moves) {
        // The string test must come first, because get_ref throws on another type and the client
        // would get a 500 in place of the 400 below.
        const std::optional<Coords> direction =
            move.is_string() ? ParseDirection(move.get_ref<const std::string&>()) : std::nullopt;
        if (!direction) {
            return Error(400, "bad_proof", "each move is \"up\", \"down\", \"left\" or \"right\"");
        }
        directions.push_back(*direction);
    }
    const std::int64_t levelNumber = level->get<std::int64_t>();
    // Compared in 64 bits before the cast below narrows the number. Otherwise 4294967297 would
    // turn into level 1.
    if (levelNumber < 1 || levelNumber > mProver.maxLevel()) {
        mMetrics.ProofRefused("level_out_of_range");
        return Error(422, "level_out_of_range",
                     "levels 1 to " + std::to_string(mProver.maxLevel()) + " can be proven");
    }
    const ProofCheck check = mProver.Check(static_cast<std::int32_t>(levelNumber), directions);
    if (check.outcome != ProofOutcome::Won) {
        // The same word serves as the metrics label and as the error code. Moves after the win are
        // refused too, so an accepted proof ends with its winning move.
        const char* reason =
            check.outcome == ProofOutcome::WonBeforeEnd ? "moves_after_win" : "moves_do_not_win";
        mMetrics.ProofRefused(reason);
        return Error(422, reason,
                     check.outcome == ProofOutcome::WonBeforeEnd
                         ? "the level is won before the last move"
                         : "the moves do not win the level");
    }
    DbPool::Lease conn = mPool.Acquire();
    // The function does its check and its update in one call. It is given the least playing time
    // scaled by playTimeScale, so 30 seconds at a scale of 0.5 count as 15, together with the cap
    // from the options.
    const DbResult row = conn->Exec(
        "SELECT status, proven, score, wait_seconds FROM vorlix_prove($1::bigint, $2::integer, "
        "$3::integer, $4::double precision, $5::double precision)",
        {std::to_string(context.claims.account), std::to_string(levelNumber),
         std::to_string(directions.size()),
         std::to_string(check.leastSeconds * mOptions.playTimeScale),
         std::to_string(mOptions.playBudgetCap)});
    const std::string_view status = row.Text(0, 0);
    if (status == "no_account") {
        return Error(404, "not_found", "no such account");
    }
    // The moves did win, so the same proof can be sent again later. The wait computed by the
    // database becomes Retry-After.
    if (status == "too_fast") {
        mMetrics.ProofRefused("too_fast");
        return WithRetryAfter(Error(429, "proof_too_fast",
                                    "proofs arrive faster than the levels can be played; send it later"),
                              row.Double(0, 3));
    }
    // Statuses other than the two refused above answer 200, and only "new" sets the flag. The
    // score stays null until the account has one.
    return JsonResponse(200, json{{"level", levelNumber},
                                  {"new", status == "new"},
                                  {"proven", row.Int(0, 1)},
                                  {"score", row.IsNull(0, 2) ? json(nullptr) : json(row.Int(0, 2))}});
}

namespace {
// Reads row 0, so the caller must know that there is one, and expects the columns version, data,
// modified, device in that order. The three queries that feed it have to keep to it. The data goes
// out as base64 because JSON text cannot hold raw bytes.
json SaveJson(const std::string& name, const DbResult& row) {
    return json{{"name", name},
                {"version", row.Int(0, 0)},
                {"data", Crypto::Base64Encode(row.Bytes(0, 1))},
                {"modified", row.Text(0, 2)},
                {"device", row.Text(0, 3)}};
}
}  // namespace

// The version in the answer is what the client must send back with its next write of this name.
HttpResponse Api::ReadSave(Context&, std::int64_t account, const std::string& name) {
    DbPool::Lease conn = mPool.Acquire();
    const DbResult row = conn->Exec(
        ("SELECT version, data, " + Iso("modified") +
         ", device FROM saves WHERE account_id = $1::bigint AND name = $2")
            .c_str(),
        {std::to_string(account), name});
    if (row.rows() == 0) {
        return Error(404, "not_found", "no saved game of that name");
    }
    return JsonResponse(200, SaveJson(name, row));
}

// Writes only if the client has seen the latest version. If two devices read version 3, the first
// write makes it 4, and the second, still naming 3, gets a 409 with the saved game of version 4 to
// merge or choose from.
HttpResponse Api::WriteSave(Context& context, std::int64_t account, const std::string& name) {
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto version = body->find("version");
    const auto data = body->find("data");
    if (version == body->end() || !version->is_number_integer() || version->get<std::int64_t>() < 0 ||
        data == body->end() || !data->is_string()) {
        return Error(400, "bad_save", "a write is {version: the version read (0 for none), data: base64}");
    }
    const std::optional<std::string> bytes = Crypto::Base64Decode(data->get_ref<const std::string&>());
    if (!bytes) {
        return Error(400, "bad_save", "data is not base64");
    }
    // Measured after decoding, so the limit holds for what is stored.
    if (bytes->size() > MAX_SAVE_BYTES) {
        return Error(413, "save_too_large", "a saved game holds at most 64 KiB");
    }
    // The label tells people which device wrote last. Without one from the client the id from the
    // token stands in.
    std::string device = "device-" + std::to_string(context.claims.device);
    if (const auto label = body->find("device"); label != body->end()) {
        if (!label->is_string() || !Text::IsDisplayName(label->get_ref<const std::string&>())) {
            return Error(400, "bad_save", "device: 1 to 24 characters");
        }
        device = label->get<std::string>();
    }
    const std::string id = std::to_string(account);
    const std::string hex = DbBytes(*bytes);
    const std::string read = std::to_string(version->get<std::int64_t>());
    // Shared by both statements and in the column order that SaveJson reads.
    const std::string returning = " RETURNING version, data, " + Iso("modified") + ", device";
    DbPool::Lease conn = mPool.Acquire();
    // One statement either way: the row lock makes concurrent writers of one version queue,
    // and each after the first finds the version moved on and writes nothing.
    const DbResult written =
        version->get<std::int64_t>() == 0
            ? conn->Exec(("INSERT INTO saves (account_id, name, version, data, device) "
                          "VALUES ($1::bigint, $2, 1, $3::bytea, $4) ON CONFLICT DO NOTHING" +
                          returning)
                             .c_str(),
                         {id, name, hex, device})
            : conn->Exec(("UPDATE saves SET version = version + 1, data = $3::bytea, device = $4, "
                          "modified = now() WHERE account_id = $1::bigint AND name = $2 "
                          "AND version = $5::bigint" +
                          returning)
                             .c_str(),
                         {id, name, hex, device, read});
    // No row means that version 0 met an existing saved game, or that another version was named
    // than the one stored.
    if (written.rows() == 1) {
        json saved = SaveJson(name, written);
        // The client has just sent the data, so only the new version, time and label go back.
        saved.erase("data");
        return JsonResponse(200, saved);
    }
    // Reads the row afresh, so the client gets what is stored now. It is null if a version was
    // named for a saved game that does not exist.
    const DbResult current = conn->Exec(
        ("SELECT version, data, " + Iso("modified") +
         ", device FROM saves WHERE account_id = $1::bigint AND name = $2")
            .c_str(),
        {id, name});
    return JsonResponse(409, json{{"error", "version_conflict"},
                                  {"message", "another device wrote this saved game since"},
                                  {"current", current.rows() ? SaveJson(name, current) : json(nullptr)}});
}

// Serves the config entries as one JSON object, open to callers without a token. The revision
// number serves as the ETag, so a client that polls usually gets a short 304.
HttpResponse Api::Config(Context& context) {
    DbPool::Lease conn = mPool.Acquire();
    // An aggregate over no rows is null, so coalesce turns an empty table into {}. The revision
    // and the entries are read in one statement and therefore belong together.
    const DbResult row = conn->Exec(
        "SELECT r.revision, coalesce((SELECT jsonb_object_agg(key, value) FROM config_entries), "
        "'{}'::jsonb) FROM config_revision r WHERE r.id = 1");
    // The quotes are part of an ETag: revision 12 becomes "r12" with them. The comparison below is
    // exact, so the client must return the header unchanged.
    const std::string etag = "\"r" + std::string(row.Text(0, 0)) + "\"";
    HttpResponse response;
    if (context.request.ifNoneMatch == etag) {
        response.status = 304;
        response.contentType.clear();
    } else {
        // The database already delivers JSON text, so it is sent as it is without parsing and
        // dumping it again.
        response.body = std::string(row.Text(0, 1));
    }
    response.headers.emplace_back("ETag", etag);
    // no-cache allows storing the answer but demands asking again before each use, and the ETag
    // makes that cheap.
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

// Stores a batch of client events, with or without an account. The whole batch is checked before
// anything is written, so one malformed event refuses all of them and a 400 means that none was
// stored.
HttpResponse Api::Events(Context& context) {
    std::optional<std::int64_t> account;
    // A token is optional, but one that is sent has to be valid. An expired token gives a 401
    // rather than events stored without their account.
    if (!context.request.authorization.empty()) {
        if (auto failed = Authenticate(context)) {
            return *failed;
        }
        account = context.claims.account;
    }
    HttpResponse failure;
    const std::optional<json> body = Body(context, failure);
    if (!body) {
        return failure;
    }
    const auto events = body->find("events");
    if (events == body->end() || !events->is_array() || events->size() > MAX_EVENTS) {
        return Error(400, "bad_events", "events: an array of at most 1000 events");
    }
    const std::int64_t nowMs = NowSeconds() * 1000;
    json rows = json::array();
    std::map<std::string, std::int64_t> acknowledged;
    for (const json& event : *events) {
        // Presence is tested before type, since indexing a const object with a missing key is not
        // allowed. The line may be any JSON value.
        const bool shaped = event.is_object() && event.contains("device") && event["device"].is_string() &&
                            event.contains("seq") && event["seq"].is_number_integer() &&
                            event.contains("stream") && event["stream"].is_string() &&
                            event.contains("time") && event["time"].is_number_integer() &&
                            event.contains("line");
        if (!shaped || !Text::IsToken(event["device"].get_ref<const std::string&>(), 64) ||
            !Text::IsToken(event["stream"].get_ref<const std::string&>(), 32) ||
            event["seq"].get<std::int64_t>() < 0) {
            return Error(400, "bad_events",
                         "each event is {device, seq (from 0), stream, time (ms since 1970), line}");
        }
        const std::int64_t time = event["time"].get<std::int64_t>();
        // The upper bound leaves a day, 86,400,000 ms, for device clocks that run ahead. The lower
        // one also catches times sent in seconds, which are about a thousand times too small.
        if (time < 1'500'000'000'000 || time > nowMs + 86'400'000) {
            return Error(400, "bad_events", "an event's time is out of range");
        }
        // Rebuilt member by member, so extra members sent by the client do not travel to the
        // database.
        rows.push_back(json{{"device", event["device"]},
                            {"seq", event["seq"]},
                            {"stream", event["stream"]},
                            {"time", time},
                            {"line", event["line"]}});
        // A new device starts at 0, and seq is never negative here, so max gives the highest
        // number whatever the order: 4, 9, 7 gives 9. Streams of one device share the entry.
        std::int64_t& last = acknowledged[event["device"].get<std::string>()];
        last = std::max(last, event["seq"].get<std::int64_t>());
    }
    std::int64_t stored = 0;
    // An empty batch is valid and answers zeros without taking a connection.
    if (!rows.empty()) {
        DbPool::Lease conn = mPool.Acquire();
        // The batch travels as one JSON parameter and goes in with one statement. DO NOTHING skips
        // events already stored, so a client that missed the answer can send the same batch again.
        // The day is taken from the event's own time in UTC, not from its arrival, and without a
        // token the account is null.
        const DbResult result = conn->Exec(
            "WITH ins AS (INSERT INTO events (day, device_id, seq, account_id, stream, event_time, line) "
            "SELECT (to_timestamp(e.time / 1000.0) AT TIME ZONE 'UTC')::date, e.device, e.seq, "
            "$2::bigint, e.stream, to_timestamp(e.time / 1000.0), e.line "
            "FROM jsonb_to_recordset($1::jsonb) AS e(device text, seq bigint, stream text, "
            "time bigint, line jsonb) ON CONFLICT DO NOTHING RETURNING 1) SELECT count(*) FROM ins",
            {rows.dump(), account ? DbParam(std::to_string(*account)) : DbParam()});
        stored = result.Int(0, 0);
    }
    // Whatever was not inserted counts as a duplicate: 10 events of which 3 were known give stored
    // 7 and duplicates 3.
    return JsonResponse(200, json{{"stored", stored},
                                  {"duplicates", static_cast<std::int64_t>(rows.size()) - stored},
                                  {"acknowledged", acknowledged}});
}

// Has the database prepare the partitions for events, counted from yesterday. A DbError is logged
// and goes no further, so a database that is away does not stop the caller.
void Api::EnsurePartitions() {
    try {
        DbPool::Lease conn = mPool.Acquire();
        conn->Exec("SELECT vorlix_event_partitions(current_date - 1, 9)");
    } catch (const DbError& error) {
        Log::Warn("event partitions not made", {{"sqlstate", error.sqlState()}});
    }
}

}  // namespace vorlix::server
