/*
 * Turns the environment and the command line into one Options value, or into a reason for refusing
 * them. Environment values go in first and flags are read after them, so --db and --secret-file
 * replace what the environment gave, while --cors-origin adds to it. ReadSecret is a separate step
 * that opens the secret's source only when called.
 */
#include "server/Options.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VORLIX_DEFAULT_SEEDS_PATH
#define VORLIX_DEFAULT_SEEDS_PATH "assets/baked_seeds.json"
#endif

namespace vorlix::server {

namespace {
// Reads PER_SECOND:BURST, as in 100:200. Without a colon the one number serves as both, so 5 means
// 5:5.
bool ParseRate(const std::string& text, RateOption& rate) {
    const std::size_t colon = text.find(':');
    try {
        rate.perSecond = std::stod(text.substr(0, colon));
        rate.burst = colon == std::string::npos ? rate.perSecond : std::stod(text.substr(colon + 1));
    } catch (...) {
        return false;
    }
    // The burst must be at least 1, so 0:1 passes, but a lone 0 or 0.1 does not, since its burst
    // would be the same number.
    return rate.perSecond >= 0 && rate.burst >= 1;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

std::optional<Options> Options::Parse(int argc, char** argv, std::string& error) {
    Options options;
    options.db = Env("VORLIX_DB");
    options.secretFile = Env("VORLIX_TOKEN_SECRET_FILE");
    options.seedsPath = VORLIX_DEFAULT_SEEDS_PATH;
    if (!Env("VORLIX_CORS_ORIGIN").empty()) {
        options.corsOrigins.push_back(Env("VORLIX_CORS_ORIGIN"));
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t at = 0;
    if (at < args.size() && args[at].rfind("--", 0) != 0) {
        options.command = args[at++];
    }
    // Moves at on to the flag's value, so the loop's own step then skips past it. The next word is
    // taken as it is, even if it starts with dashes.
    const auto value = [&](const std::string& flag) -> std::optional<std::string> {
        if (at + 1 >= args.size()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        return args[++at];
    };
    for (; at < args.size(); ++at) {
        // A reference to the flag's own element, so it still names the flag after value has moved
        // at.
        const std::string& arg = args[at];
        std::optional<std::string> v;
        try {
            if (arg.rfind("--", 0) != 0) {
                options.operands.push_back(arg);
                continue;
            }
            if (arg == "--quiet-requests") {
                options.logRequests = false;
                continue;
            }
            if (arg == "--trust-forwarded") {
                options.trustForwarded = true;
                continue;
            }
            // From here on a flag consumes the next word, so switches without a value have to be
            // handled above.
            if (!(v = value(arg))) {
                return std::nullopt;
            }
            if (arg == "--listen") {
                // The last colon splits, so an IPv6 host keeps its own: ::1:8080 gives ::1 and
                // 8080.
                const std::size_t colon = v->rfind(':');
                if (colon == std::string::npos) {
                    error = "--listen takes HOST:PORT";
                    return std::nullopt;
                }
                options.host = v->substr(0, colon);
                options.port = static_cast<std::uint16_t>(std::stoi(v->substr(colon + 1)));
            } else if (arg == "--port-file") {
                options.portFile = *v;
            } else if (arg == "--db") {
                options.db = *v;
            } else if (arg == "--secret-file") {
                options.secretFile = *v;
            } else if (arg == "--threads") {
                options.ioThreads = std::max(1, std::stoi(*v));
            } else if (arg == "--workers") {
                options.workers = std::max(1, std::stoi(*v));
            } else if (arg == "--pool") {
                options.pool = std::max(1, std::stoi(*v));
            } else if (arg == "--cors-origin") {
                options.corsOrigins.push_back(*v);
            } else if (arg == "--seeds") {
                options.seedsPath = *v;
            } else if (arg == "--max-level") {
                options.maxLevel = std::stoi(*v);
            } else if (arg == "--play-budget-cap") {
                options.playBudgetCap = std::stod(*v);
            } else if (arg == "--play-time-scale") {
                options.playTimeScale = std::stod(*v);
            } else if (arg == "--rank-cache-ms") {
                options.rankCacheMs = std::max(0, std::stoi(*v));
            } else if (arg == "--to") {
                options.migrateTo = std::stoi(*v);
            } else if (arg == "--rate-address" || arg == "--rate-account" ||
                       arg == "--rate-link-redeem" || arg == "--rate-link-create") {
                RateOption& rate = arg == "--rate-address"       ? options.rateAddress
                                   : arg == "--rate-account"     ? options.rateAccount
                                   : arg == "--rate-link-redeem" ? options.rateLinkRedeem
                                                                 : options.rateLinkCreate;
                if (!ParseRate(*v, rate)) {
                    error = arg + " takes PER_SECOND:BURST (0:1 switches it off)";
                    return std::nullopt;
                }
            } else {
                error = "unknown option " + arg;
                return std::nullopt;
            }
        } catch (const std::exception&) {
            // std::stoi and std::stod throw on text that is no number or is out of range, and end
            // up here.
            error = arg + " has a bad value";
            return std::nullopt;
        }
    }
    if (options.db.empty()) {
        error = "no database: pass --db CONNINFO or set VORLIX_DB";
        return std::nullopt;
    }
    return options;
}

// A named file that cannot be opened sets error and does not fall back to the environment; with no
// secret anywhere the result is empty and error stays as it was.
std::string Options::ReadSecret(std::string& error) const {
    if (!secretFile.empty()) {
        std::ifstream in(secretFile, std::ios::binary);
        if (!in) {
            error = "cannot read the token secret file " + secretFile;
            return "";
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string secret = text.str();
        // Editors often end a file with a line break, which would otherwise become part of the
        // secret; trailing spaces are kept.
        while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
            secret.pop_back();
        }
        return secret;
    }
    return Env("VORLIX_TOKEN_SECRET");
}

}  // namespace vorlix::server
