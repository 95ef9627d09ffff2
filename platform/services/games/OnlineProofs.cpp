/*
 * Keeps a queue of won levels in memory, writes it to disk after each change and posts its front
 * entry when asked. SendFirst removes that entry when the server accepts it or refuses it for
 * good; other answers leave it at the front for the next call. Nothing here retries by itself: the
 * caller reads the Answer and decides when to call SendFirst again.
 */
#include "platform/services/games/OnlineProofs.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/Log.h"
#include "platform/services/games/OnlineAnswer.h"

namespace vorlix {
namespace {

constexpr const char* ONLINE = "Online services: ";

}  // namespace

OnlineProofs::OnlineProofs(OnlineFiles files, OnlineRequests& requests)
    : mFiles(std::move(files)), mRequests(requests) {
    std::string error;
    mProofs = mFiles.ReadProofs(error);
    if (!error.empty()) {
        Log::Error(std::string(ONLINE) + error);
    }
}

void OnlineProofs::Add(std::int32_t level, std::vector<std::string> moves) {
    mProofs.push_back({level, std::move(moves)});
    Persist();
}

void OnlineProofs::Persist() {
    // The job captures copies, so the worker thread never touches mProofs while the main thread
    // changes it.
    mRequests.RunOnWorker([files = mFiles, proofs = mProofs] {
        std::string error;
        // A failed write keeps the file as it was; the proofs in memory still go up.
        files.WriteProofs(proofs, error);
    });
}

void OnlineProofs::SendFirst(std::function<void(const Answer&)> done) {
    // With nothing queued, `done` runs before this call returns, with the default outcome Waiting.
    if (mProofs.empty()) {
        return done(Answer{});
    }
    const OnlineFiles::Proof proof = mProofs.front();
    const nlohmann::json body{{"level", proof.level}, {"moves", proof.moves}};
    mRequests.Send({"POST", "/v1/proofs", body.dump(), ""}, [this, proof, done = std::move(done)](
                                                                const OnlineResponse& got) {
        // Compares before erasing, because the queue may have changed while the request was under
        // way. If the same front was sent twice, the second answer normally finds another entry
        // there and must not remove it.
        const auto gone = [&] {
            if (!mProofs.empty() && mProofs.front().level == proof.level &&
                mProofs.front().moves == proof.moves) {
                mProofs.erase(mProofs.begin());
                Persist();
            }
        };
        const std::string level = std::to_string(proof.level);
        Answer answer;
        if (got.status == 200) {
            gone();
            answer.outcome = Outcome::Proven;
            answer.score = OnlineAnswer::Integer(OnlineAnswer::Body(got), "score");
            Log::Info(std::string(ONLINE) + "the win of level " + level + " is proven");
        } else if (got.status == 400 || got.status == 422) {
            // It can never be taken: keeping it would block the ones after it.
            gone();
            answer.outcome = Outcome::Dropped;
            Log::Error(std::string(ONLINE) + "the server refused the proof of level " + level + " (" +
                       OnlineAnswer::Reason(got) + "); it is dropped");
        } else if (got.status == 429) {
            answer.outcome = Outcome::TooSoon;
            answer.retryAfter = got.retryAfter;
            Log::Info(std::string(ONLINE) + "the proof of level " + level + " waits " +
                      std::to_string(got.retryAfter) + " s (" + OnlineAnswer::Reason(got) + ")");
        } else {
            // The outcome keeps its default, Waiting, and the queue is untouched.
            Log::Warning(std::string(ONLINE) + "the proof of level " + level +
                         " waits in the data folder: " + OnlineAnswer::Reason(got));
        }
        done(answer);
    });
}

}  // namespace vorlix
