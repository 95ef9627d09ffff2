// The API's routing, authentication, limits and CORS.
#include "server/Api.h"

#include <set>

#include "server/ApiSupport.h"
#include "server/Log.h"
#include "server/Text.h"

namespace vorlix::server {

using nlohmann::json;
using namespace api;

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

HttpResponse Api::Handle(const HttpRequest& request) {
    const auto started = std::chrono::steady_clock::now();
    const std::size_t question = request.target.find('?');
    Context context{request,
                    request.target.substr(0, question),
                    question == std::string::npos ? "" : request.target.substr(question + 1),
                    request.peer,
                    {},
                    false};
    if (mOptions.trustForwarded && !request.forwardedFor.empty()) {
        // haproxy appends the client's address last.
        const std::size_t comma = request.forwardedFor.rfind(',');
        context.address = request.forwardedFor.substr(comma == std::string::npos ? 0 : comma + 1);
        while (!context.address.empty() && context.address.front() == ' ') {
            context.address.erase(0, 1);
        }
    }

    HttpResponse response;
    try {
        response = Route(context);
    } catch (const DbError& error) {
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

std::optional<HttpResponse> Api::Limit(RateLimiter& limiter, const std::string& key,
                                       const char* what) {
    double retryAfter = 0;
    if (limiter.Take(key, retryAfter)) {
        return std::nullopt;
    }
    return WithRetryAfter(Error(429, "rate_limited", std::string("too many requests ") + what),
                          retryAfter);
}

std::optional<HttpResponse> Api::Authenticate(Context& context) {
    const std::string& header = context.request.authorization;
    if (header.empty()) {
        HttpResponse response = Error(401, "token_missing", "sign in first");
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
        return response;
    }
    if (header.rfind("Bearer ", 0) != 0) {
        return Error(401, "token_invalid", "the Authorization header takes a Bearer token");
    }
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
    context.authenticated = true;
    return Limit(mAccountLimit, "a" + std::to_string(context.claims.account), "for this account");
}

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

HttpResponse Api::Route(Context& context) {
    const std::string& method = context.request.method;
    const std::vector<std::string> parts = SplitPath(context.path);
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
        HttpResponse response;
        response.body = mMetrics.Render(mPool);
        response.contentType = "text/plain; version=0.0.4";
        return response;
    }
    if (parts.empty() || parts[0] != "v1") {
        return Error(404, "not_found", "no such resource");
    }
    if (method == "OPTIONS") {
        for (const std::string& origin : mOptions.corsOrigins) {
            if (origin == "*" || origin == context.request.origin) {
                HttpResponse response;
                response.status = 204;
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
    if (method == "POST" && is({"v1", "events"})) {
        return Events(context);
    }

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

    if (parts[1] == "accounts") {
        std::int64_t account = 0;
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
        if (parts.size() == 3 && method == "GET") {
            return GetAccount(context, account);
        }
        if (parts.size() == 4 && method == "PUT") {
            return SetName(context, account);
        }
        if (parts.size() == 5) {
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

HttpResponse Api::Ready() {
    try {
        DbPool::Lease conn = mPool.Acquire(std::chrono::milliseconds(500));
        conn->Exec("SELECT 1");
    } catch (const DbError&) {
        return Error(503, "not_ready", "the database does not answer");
    }
    return JsonResponse(200, json{{"status", "ready"}});
}

}  // namespace vorlix::server
