// Saved games, the configuration document and analytics events.
#include <map>

#include "server/ApiSupport.h"
#include "server/Crypto.h"
#include "server/Log.h"
#include "server/Text.h"

namespace vorlix::server {

using nlohmann::json;
using namespace api;

namespace {
// Applies to the decoded bytes, so the text in the request may be longer: 65536 bytes take 21846
// groups of 4, or 87384 Base64 characters.
constexpr std::size_t MAX_SAVE_BYTES = 64 * 1024;
constexpr std::size_t MAX_EVENTS = 1000;
}  // namespace

namespace {
// Reads row 0 by position, so each query that feeds it must select version, data, modified and
// device in this order. The bytes go out as Base64 because a JSON string cannot carry arbitrary
// bytes.
json SaveJson(const std::string& name, const DbResult& row) {
    return json{{"name", name},
                {"version", row.Int(0, 0)},
                {"data", Crypto::Base64Encode(row.Bytes(0, 1))},
                {"modified", row.Text(0, 2)},
                {"device", row.Text(0, 3)}};
}
}  // namespace

HttpResponse Api::ReadSave(Context&, std::int64_t account, const std::string& name) {
    DbPool::Lease conn = mPool.Acquire();
    // The SQL text is the same on each call, with account and name sent as parameters, so Exec
    // prepares it once per connection. The temporary string behind c_str() lives until Exec
    // returns.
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

// Optimistic locking: the client sends the version it last read, and the write takes effect only
// while that is still the stored one. The answer is 200 with the new version, or 409 with the save
// as it now stands. The claims in context must be filled before the call, as the default device
// label comes from them.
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
    if (bytes->size() > MAX_SAVE_BYTES) {
        return Error(413, "save_too_large", "a saved game holds at most 64 KiB");
    }
    std::string device = "device-" + std::to_string(context.claims.device);
    // A label that is present but not valid is refused rather than replaced by the default.
    if (const auto label = body->find("device"); label != body->end()) {
        if (!label->is_string() || !Text::IsDisplayName(label->get_ref<const std::string&>())) {
            return Error(400, "bad_save", "device: 1 to 24 characters");
        }
        device = label->get<std::string>();
    }
    const std::string id = std::to_string(account);
    const std::string hex = DbBytes(*bytes);
    const std::string read = std::to_string(version->get<std::int64_t>());
    const std::string returning = " RETURNING version, data, " + Iso("modified") + ", device";
    // Taken after the checks on the body, so a refused request never occupies a pool connection.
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
    // One row means the write took place. If two devices both read version 3, the first UPDATE
    // makes it 4, and the second then matches no row and gets none back. Version 0 sent for an
    // existing save also gives none, through ON CONFLICT DO NOTHING.
    if (written.rows() == 1) {
        json saved = SaveJson(name, written);
        saved.erase("data");
        return JsonResponse(200, saved);
    }
    // This is a statement of its own, so it may already show a write later than the one that
    // caused the conflict. Sending version 5 for a save that does not exist finds no row here, and
    // current is null.
    const DbResult current = conn->Exec(
        ("SELECT version, data, " + Iso("modified") +
         ", device FROM saves WHERE account_id = $1::bigint AND name = $2")
            .c_str(),
        {id, name});
    return JsonResponse(409, json{{"error", "version_conflict"},
                                  {"message", "another device wrote this saved game since"},
                                  {"current", current.rows() ? SaveJson(name, current) : json(nullptr)}});
}

// Answers with all configuration entries as one object, or with 304 and no body when the client's
// tag matches. The tag is built from the revision alone, so a changed entry under an unmoved
// revision would still give 304.
HttpResponse Api::Config(Context& context) {
    DbPool::Lease conn = mPool.Acquire();
    // Revision and entries come from one statement and thus one snapshot, so the tag fits the body
    // it goes out with. jsonb_object_agg over no rows is NULL, which coalesce turns into an empty
    // object.
    const DbResult row = conn->Exec(
        "SELECT r.revision, coalesce((SELECT jsonb_object_agg(key, value) FROM config_entries), "
        "'{}'::jsonb) FROM config_revision r WHERE r.id = 1");
    // The quotes are part of the tag, and If-None-Match is compared with the whole text, so a list
    // of tags does not match.
    const std::string etag = "\"r" + std::string(row.Text(0, 0)) + "\"";
    HttpResponse response;
    if (context.request.ifNoneMatch == etag) {
        response.status = 304;
        response.contentType.clear();
    } else {
        response.body = std::string(row.Text(0, 1));
    }
    response.headers.emplace_back("ETag", etag);
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

// Takes a batch whole or not at all: one bad event refuses the request before anything is stored.
// A batch may be sent again, because rows that are already present are skipped and merely counted.
HttpResponse Api::Events(Context& context) {
    std::optional<std::int64_t> account;
    // A token is optional, but one that is sent must be accepted. Without it the events are stored
    // with a NULL account.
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
        // The order matters: operator[] on a const json needs the key to exist, so contains comes
        // before each use, and get_ref below relies on the types tested here.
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
        // The upper bound is one day ahead of the server, which leaves room for a device clock
        // that runs fast.
        if (time < 1'500'000'000'000 || time > nowMs + 86'400'000) {
            return Error(400, "bad_events", "an event's time is out of range");
        }
        rows.push_back(json{{"device", event["device"]},
                            {"seq", event["seq"]},
                            {"stream", event["stream"]},
                            {"time", time},
                            {"line", event["line"]}});
        // Highest number per device, across its streams: 7, 9, 8 gives 9. The entry starts at 0,
        // which is right because negative numbers were refused above. Events that turn out to be
        // duplicates count too.
        std::int64_t& last = acknowledged[event["device"].get<std::string>()];
        last = std::max(last, event["seq"].get<std::int64_t>());
    }
    std::int64_t stored = 0;
    if (!rows.empty()) {
        DbPool::Lease conn = mPool.Acquire();
        // The batch travels as one JSON parameter, so the SQL text stays the same for batches of
        // different sizes. The day is taken from the event's own time in UTC, not from its
        // arrival.
        const DbResult result = conn->Exec(
            "WITH ins AS (INSERT INTO events (day, device_id, seq, account_id, stream, event_time, line) "
            "SELECT (to_timestamp(e.time / 1000.0) AT TIME ZONE 'UTC')::date, e.device, e.seq, "
            "$2::bigint, e.stream, to_timestamp(e.time / 1000.0), e.line "
            "FROM jsonb_to_recordset($1::jsonb) AS e(device text, seq bigint, stream text, "
            "time bigint, line jsonb) ON CONFLICT DO NOTHING RETURNING 1) SELECT count(*) FROM ins",
            {rows.dump(), account ? DbParam(std::to_string(*account)) : DbParam()});
        stored = result.Int(0, 0);
    }
    // With 10 events sent and 3 of them already present, stored is 7 and duplicates is 3. An empty
    // batch answers with zeros.
    return JsonResponse(200, json{{"stored", stored},
                                  {"duplicates", static_cast<std::int64_t>(rows.size()) - stored},
                                  {"acknowledged", acknowledged}});
}

// A database failure is logged and not passed on, so the caller carries on without the partitions.
// Acquire sits inside the try because it throws DbError as well.
void Api::EnsurePartitions() {
    try {
        DbPool::Lease conn = mPool.Acquire();
        conn->Exec("SELECT vorlix_event_partitions(current_date - 1, 9)");
    } catch (const DbError& error) {
        Log::Warn("event partitions not made", {{"sqlstate", error.sqlState()}});
    }
}

}  // namespace vorlix::server
