#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/LaterFrameCalls.h"
#include "platform/services/games/SavedGameTypes.h"

namespace vorlix {

// The texts of a leaderboard screen drawn by the game's own services. In `chart`, {from} and
// {to} stand for the first and the last day of the history, written with `dateFormat`
// (strftime's).
struct LeaderboardTexts {
    std::string title = "Levels completed";
    std::string bestCaption = "best";
    std::string chart = "Levels completed, {from} to {to}";
    std::string empty = "No levels completed yet";
    std::string dateFormat = "%d %b %Y";
};

// The platform's game services: sign-in of the local player, leaderboards with their screen,
// and saved games. Every completion and conflict callback runs on the main thread at the
// start of a later frame than the call that asked for it, never inside that call.
class GameServices : public EngineSystem {
public:
    using Completion = std::function<void(bool success)>;

    // What the game turns on; saved games are off until asked for.
    struct Configuration {
        bool savedGames = false;
        // When not 0, the exact size of every saved game: a stored one of another size is
        // not one of this game's (kept aside, never handed to it).
        std::size_t savedGameBytes = 0;
    };

    // Makes the services ready; calls before it fail (sign-in) or do nothing.
    virtual void Initialize(const Configuration& configuration) = 0;
    virtual bool initialized() const = 0;

    // --- Sign-in ---
    virtual bool authenticated() const = 0;
    // The signed-in player's name; empty while signed out.
    virtual std::string userName() const = 0;
    virtual void Authenticate(Completion onDone) = 0;
    virtual void SignOut() = 0;

    // --- Leaderboards ---
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             Completion onDone) = 0;
    // Opens the leaderboard's screen over the game (nothing while signed out).
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
    virtual bool leaderboardOpen() const = 0;
    virtual void CloseLeaderboardUI() = 0;
    // The leaderboard screen's texts in the player's language (a platform that draws its
    // own screen ignores them).
    virtual void SetLeaderboardTexts(const LeaderboardTexts& texts) { (void)texts; }
    // The last score stored by a report of this run, if any.
    virtual std::optional<std::int64_t> lastReportedScore() const = 0;

    // --- Saved games ---
    virtual void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                                  bool prefetchDataOnConflict,
                                                  SavedGameConflictCallback onConflict,
                                                  SavedGameOpenCallback onOpened) = 0;
    virtual void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                                     ConflictResolutionStrategy strategy,
                                                     SavedGameOpenCallback onOpened) = 0;
    virtual void ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) = 0;
    virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                              std::vector<std::uint8_t> data,
                              SavedGameWriteCallback onWritten) = 0;
    // False once another writer has committed since `game` was opened (or it never was).
    virtual bool IsOpen(const SavedGameMetadata& game) const = 0;
    // The saved game's data as stored now, without opening it (the headless state line);
    // none when there is none or it cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> Peek(const std::string& name) const = 0;

    // Runs the callbacks that are due; the engine calls it at the start of every frame.
    void OnFrameBegin(Engine& engine) override;
    void OnAdded(Engine& engine) override { mEngine = &engine; }

protected:
    // The engine the services were added to; none before.
    Engine* engine() const { return mEngine; }
    // Queues `callback` for the start of the next frame (or the first frame at least
    // `seconds` of game time from now). Safe to call from a callback being run.
    void Post(std::function<void()> callback, double seconds = 0.0);

private:
    Engine* mEngine = nullptr;
    LaterFrameCalls mCalls;
};

}  // namespace vorlix
