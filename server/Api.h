#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/Db.h"
#include "server/Json.h"
#include "server/Metrics.h"
#include "server/Options.h"
#include "server/Prover.h"
#include "server/RankCache.h"
#include "server/RateLimiter.h"
#include "server/Tokens.h"

namespace vorlix::server {

// A request as the HTTP layer hands it over: a whole body, the few headers the API reads.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string body;
    std::string authorization;
    std::string origin;
    std::string ifNoneMatch;
    std::string forwardedFor;
    std::string peer;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

// The HTTP API, free of any transport: one call a request, safe from many threads at once.
// Nothing is kept between requests but rate-limit buckets and caches.
class Api {
public:
    Api(const Options& options, DbPool& pool, Tokens tokens, Prover& prover, Metrics& metrics);

    HttpResponse Handle(const HttpRequest& request);
    // The route a request is counted under in the metrics ("POST /v1/proofs").
    static std::string RouteName(const std::string& method, const std::string& path);
    // Makes the events table's daily partitions from yesterday to a week ahead.
    void EnsurePartitions();

private:
    struct Context;

    HttpResponse Route(Context& context);
    std::optional<HttpResponse> Authenticate(Context& context);
    std::optional<HttpResponse> Limit(RateLimiter& limiter, const std::string& key,
                                      const char* what);
    std::optional<nlohmann::json> Body(Context& context, HttpResponse& failure);

    HttpResponse SignInDevice(Context& context);
    HttpResponse Refresh(Context& context);
    HttpResponse GetAccount(Context& context, std::int64_t account);
    HttpResponse SetName(Context& context, std::int64_t account);
    HttpResponse CreateLinkCode(Context& context);
    HttpResponse ReportScore(Context& context);
    HttpResponse Top(Context& context);
    HttpResponse Around(Context& context);
    HttpResponse History(Context& context);
    HttpResponse Prove(Context& context);
    HttpResponse ReadSave(Context& context, std::int64_t account, const std::string& name);
    HttpResponse WriteSave(Context& context, std::int64_t account, const std::string& name);
    HttpResponse Config(Context& context);
    HttpResponse Events(Context& context);
    HttpResponse Ready();

    nlohmann::json IssuePair(std::int64_t account, std::int64_t device);
    nlohmann::json Entries(const DbResult& rows, int from, int to, const RankCache::Snapshot& ranks);

    const Options& mOptions;
    DbPool& mPool;
    Tokens mTokens;
    Prover& mProver;
    Metrics& mMetrics;
    JsonLimits mLimits;
    RateLimiter mAddressLimit;
    RateLimiter mAccountLimit;
    RateLimiter mLinkRedeemLimit;
    RateLimiter mLinkCreateLimit;
    RankCache mRanks;
};

}  // namespace vorlix::server
