/*
 * Counts requests, refused proofs and connections, and renders them with the database pool's
 * figures as one text page. Request and ProofRefused update maps under mMutex, and Render holds
 * the same mutex while it reads them, so a page never shows a request counted but not yet timed.
 * The connection numbers are atomics and the pool's come from its own getters, so those may move
 * on while the page is built.
 */
#include "server/Metrics.h"

#include <sstream>

#include "server/Db.h"

namespace vorlix::server {

void Metrics::Request(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mMutex);
    ++mRequests[{route, status}];
    Histogram& histogram = mLatency[route];
    for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
        // Buckets are cumulative: 0.003 s raises the bounds from 0.005 up to 2.5, nine in all,
        // while 3 s raises none and shows only in count and sum.
        if (seconds <= BUCKETS[i]) {
            ++histogram.counts[i];
        }
    }
    ++histogram.count;
    histogram.sum += seconds;
}

void Metrics::ProofRefused(const std::string& reason) {
    std::lock_guard lock(mMutex);
    ++mRefused[reason];
}

std::string Metrics::Render(const DbPool& pool) const {
    std::ostringstream out;
    std::lock_guard lock(mMutex);
    out << "# HELP vorlix_http_requests_total Requests answered, by route and status.\n"
           "# TYPE vorlix_http_requests_total counter\n";
    for (const auto& [key, count] : mRequests) {
        // Labels are written unescaped, so a route must hold no quote, backslash or line break.
        out << "vorlix_http_requests_total{route=\"" << key.first << "\",status=\"" << key.second
            << "\"} " << count << '\n';
    }
    out << "# HELP vorlix_http_request_seconds Time from a full request to its response.\n"
           "# TYPE vorlix_http_request_seconds histogram\n";
    for (const auto& [route, histogram] : mLatency) {
        for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
            out << "vorlix_http_request_seconds_bucket{route=\"" << route << "\",le=\"" << BUCKETS[i]
                << "\"} " << histogram.counts[i] << '\n';
        }
        // The format needs a closing +Inf bucket equal to the total, which count already is.
        out << "vorlix_http_request_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} "
            << histogram.count << '\n';
        out << "vorlix_http_request_seconds_sum{route=\"" << route << "\"} " << histogram.sum << '\n';
        out << "vorlix_http_request_seconds_count{route=\"" << route << "\"} " << histogram.count
            << '\n';
    }
    out << "# HELP vorlix_proofs_refused_total Proofs refused, by reason.\n"
           "# TYPE vorlix_proofs_refused_total counter\n";
    for (const auto& [reason, count] : mRefused) {
        out << "vorlix_proofs_refused_total{reason=\"" << reason << "\"} " << count << '\n';
    }
    out << "# TYPE vorlix_http_connections_open gauge\nvorlix_http_connections_open " << mOpen
        << "\n# TYPE vorlix_http_connections_accepted_total counter\n"
           "vorlix_http_connections_accepted_total "
        << mAccepted << '\n';
    out << "# TYPE vorlix_db_pool_size gauge\nvorlix_db_pool_size " << pool.size() << '\n'
        << "# TYPE vorlix_db_pool_in_use gauge\nvorlix_db_pool_in_use " << pool.inUse() << '\n'
        << "# TYPE vorlix_db_pool_waits_total counter\nvorlix_db_pool_waits_total " << pool.waits()
        << '\n'
        << "# TYPE vorlix_db_pool_timeouts_total counter\nvorlix_db_pool_timeouts_total "
        << pool.timeouts() << '\n'
        << "# TYPE vorlix_db_connects_total counter\nvorlix_db_connects_total " << pool.connects()
        << '\n';
    return out.str();
}

}  // namespace vorlix::server
